// The stack a call may use, as a value: the address it is measured from and how many bytes it
// may grow by from there. Recursive code checks it at each level with the address of one of its
// own locals, so the check follows the frames this compiler, at this optimisation level and
// with these sanitizers, really makes, rather than a count of levels.
//
// Stacks grow down on every target this is built for; the distance is taken either way, so a
// budget never depends on the direction.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plovis {

class StackBudget {
 public:
  // `bytes` of stack from `base`, the address of a local of the frame where the budget starts.
  // When `ran_out` is given, every check that finds the budget exhausted sets it, in this
  // budget and in every budget made from it: the caller learns that the input might have
  // gone through with more stack, even where a parse that ran out was rolled back.
  StackBudget(const void* base, std::size_t bytes, bool* ran_out = nullptr) noexcept
      : base_(reinterpret_cast<std::uintptr_t>(base)), bytes_(bytes), ran_out_(ran_out) {}

  std::size_t bytes() const noexcept { return bytes_; }

  // The same start with `numerator / denominator` of the bytes: the share of one pass when
  // passes that run after it over what it built need the rest.
  StackBudget share(std::size_t numerator, std::size_t denominator) const noexcept {
    StackBudget s = *this;
    s.bytes_ = bytes_ / denominator * numerator;
    return s;
  }

  // The same bytes measured from `base` instead: for an address that cannot be on the same
  // stack as the start (far beyond any budget), so the old start tells nothing.
  StackBudget rebased(const void* base) const noexcept {
    return StackBudget(base, bytes_, ran_out_);
  }

  // Bytes between the start and `here`, the address of a local of the asking frame.
  std::size_t used(const void* here) const noexcept {
    const auto at = reinterpret_cast<std::uintptr_t>(here);
    return at > base_ ? at - base_ : base_ - at;
  }

  // Bytes left below `here`, or 0.
  std::size_t remaining(const void* here) const noexcept {
    const std::size_t u = used(here);
    return u < bytes_ ? bytes_ - u : 0;
  }

  // Whether a frame at `here`, with `extra` bytes more still to come, goes past the budget.
  bool exhausted(const void* here, std::size_t extra = 0) const noexcept {
    const std::size_t u = used(here);
    const bool out = u > bytes_ || extra > bytes_ - u;
    if (out && ran_out_ != nullptr) *ran_out_ = true;
    return out;
  }

 private:
  std::uintptr_t base_;
  std::size_t bytes_;
  bool* ran_out_;
};

}  // namespace plovis
