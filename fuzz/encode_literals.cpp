// encode_literals IN OUT: copies a UTF-8 C++ source, writing every non-ASCII character inside a
// narrow string or character literal as octal escapes of its GB18030 bytes. Clang reads only
// UTF-8 and has no execution character set option, so this hands it the bytes that GCC's
// -fexec-charset=GB18030 would put in the program; everything else (comments, wide and UTF
// literals, line numbers) is copied as it is. Octal escapes are used because they end after
// three digits, where a hexadecimal escape would swallow a digit that follows it.
#include <iconv.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace {

class Encoder {
 public:
  Encoder() : cd_(iconv_open("GB18030", "UTF-8")) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no GB18030 in iconv");
  }
  ~Encoder() { iconv_close(cd_); }
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;

  std::string Encode(const std::string& utf8) {
    std::string in = utf8;
    std::string out(16, '\0');
    char* inp = in.data();
    char* outp = out.data();
    size_t inleft = in.size();
    size_t outleft = out.size();
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd_, &inp, &inleft, &outp, &outleft) == static_cast<size_t>(-1)) {
      throw std::runtime_error("not encodable in GB18030: " + utf8);
    }
    out.resize(out.size() - outleft);
    return out;
  }

 private:
  iconv_t cd_;
};

bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

std::size_t Utf8Length(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  throw std::runtime_error("broken UTF-8");
}

std::string Transform(const std::string& src) {
  Encoder encoder;
  std::string out;
  out.reserve(src.size() + src.size() / 4);
  std::size_t i = 0;
  const std::size_t n = src.size();
  auto copy_until = [&](const std::string& end) {
    const std::size_t stop = src.find(end, i);
    const std::size_t to = stop == std::string::npos ? n : stop + end.size();
    out.append(src, i, to - i);
    i = to;
  };
  while (i < n) {
    const char c = src[i];
    if (c == '/' && i + 1 < n && src[i + 1] == '/') {
      copy_until("\n");
      continue;
    }
    if (c == '/' && i + 1 < n && src[i + 1] == '*') {
      copy_until("*/");
      continue;
    }
    if (c != '"' && c != '\'') {
      out += c;
      ++i;
      continue;
    }
    std::size_t start = i;
    while (start > 0 && IsIdentChar(src[start - 1])) --start;
    const std::string prefix = src.substr(start, i - start);
    if (c == '\'' && !prefix.empty() && std::isdigit(static_cast<unsigned char>(prefix[0]))) {
      out += c;  // a digit separator (1'000)
      ++i;
      continue;
    }
    if (c == '"' && !prefix.empty() && prefix.back() == 'R') {
      const std::size_t open = src.find('(', i);
      const std::string delimiter = ")" + src.substr(i + 1, open - i - 1) + "\"";
      const std::size_t from = i;
      copy_until(delimiter);
      if (prefix == "R") {
        for (std::size_t k = from; k < i; ++k) {
          if (static_cast<unsigned char>(src[k]) >= 0x80) {
            throw std::runtime_error("non-ASCII raw string literal: write it with escapes");
          }
        }
      }
      continue;
    }
    const bool narrow = prefix.empty() || !(prefix == "L" || prefix == "u" || prefix == "U" ||
                                            prefix == "u8");
    out += c;
    ++i;
    while (i < n && src[i] != c) {
      if (src[i] == '\n') throw std::runtime_error("line break in a literal");
      if (src[i] == '\\' && i + 1 < n) {
        out.append(src, i, 2);
        i += 2;
        continue;
      }
      const unsigned char b = static_cast<unsigned char>(src[i]);
      if (b < 0x80 || !narrow) {
        out += src[i++];
        continue;
      }
      const std::size_t len = Utf8Length(b);
      for (unsigned char e : encoder.Encode(src.substr(i, len))) {
        char esc[5];
        std::snprintf(esc, sizeof esc, "\\%03o", e);
        out += esc;
      }
      i += len;
    }
    if (i < n) out += src[i++];
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: encode_literals IN OUT\n";
    return 2;
  }
  try {
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) throw std::runtime_error("cannot read");
    const std::string src{std::istreambuf_iterator<char>(in), {}};
    const std::string result = Transform(src);
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << result;
    if (!out.flush()) throw std::runtime_error("cannot write");
  } catch (const std::exception& e) {
    std::cerr << argv[1] << ": " << e.what() << "\n";
    return 1;
  }
  return 0;
}
