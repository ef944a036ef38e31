#pragma once
// What the program keeps of the password while it is locked: not the password, but a salted
// check value that tells whether a typed text is the same password.
#include <string>
#include <string_view>

namespace tessaly {

struct PasswordCheck {
  std::string salt;   // random, as hex digits
  std::string value;  // the cipher's key stream under salt and password, as cipher text
};

// A check of the password under a fresh random salt.
PasswordCheck MakePasswordCheck(std::string_view password);
// The same, under a given salt (for tests and MakePasswordCheck).
PasswordCheck MakePasswordCheck(std::string_view password, std::string salt);
// Whether typed is the password the check was made of. An empty check matches nothing.
bool CheckMatches(const PasswordCheck& check, std::string_view typed);

}  // namespace tessaly
