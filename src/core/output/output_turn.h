#pragma once
// One output at a time. Key output serves window messages while it types, so a second hotkey
// would otherwise start a nested output whose keys mix with the first; and a wait output types
// on a thread of its own, beside whatever the interface thread sends. Every output first takes
// the turn and gives it back when it has sent its last character; a request that finds the turn
// taken is dropped whole.
#include <atomic>
#include <utility>

namespace tessaly {

class OutputTurns;

// The right to send, held for as long as the output runs; empty when it was not granted.
class OutputTurn {
 public:
  OutputTurn() = default;
  OutputTurn(OutputTurn&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)) {}
  OutputTurn& operator=(OutputTurn&& other) noexcept {
    if (this != &other) {
      Release();
      owner_ = std::exchange(other.owner_, nullptr);
    }
    return *this;
  }
  OutputTurn(const OutputTurn&) = delete;
  OutputTurn& operator=(const OutputTurn&) = delete;
  ~OutputTurn() { Release(); }

  explicit operator bool() const { return owner_ != nullptr; }
  inline void Release();
  // The outputs were closed (the program locked) while this turn was held: send nothing more.
  inline bool Cancelled() const;

 private:
  friend class OutputTurns;
  explicit OutputTurn(OutputTurns* owner) : owner_(owner) {}
  OutputTurns* owner_ = nullptr;
};

// Shared by the interface thread and the wait-output thread; it must outlive every output.
class OutputTurns {
 public:
  // The turn, or an empty one while another output holds it or the outputs are closed.
  OutputTurn Take() {
    if (closed_.load()) return OutputTurn();
    bool expected = false;
    return busy_.compare_exchange_strong(expected, true) ? OutputTurn(this) : OutputTurn();
  }
  bool Busy() const { return busy_.load(); }

  // While the program is locked no output is granted, and one that is running stops before its
  // next character.
  void Close() { closed_.store(true); }
  void Open() { closed_.store(false); }
  bool Closed() const { return closed_.load(); }

 private:
  friend class OutputTurn;
  std::atomic<bool> busy_{false};
  std::atomic<bool> closed_{false};
};

inline bool OutputTurn::Cancelled() const { return owner_ && owner_->Closed(); }

inline void OutputTurn::Release() {
  if (owner_) owner_->busy_.store(false);
  owner_ = nullptr;
}

}  // namespace tessaly
