// A tagged union of node kinds, for the syntax tree's families.
//
// std::variant would do, but every family instantiates its layered storage, its converting
// constructor's overload set and its visitation tables again for each use, and that was most
// of the core's compile time. This one keeps the alternatives in plain aligned storage and
// dispatches through one table of functions per operation: each member is a few lines per
// alternative.
//
// It is never empty: every alternative must move without throwing, and an assignment that
// changes the alternative builds the new value before it drops the old one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace plovis {

namespace variant_detail {

template <typename T, typename... Ts>
struct IndexOf;
template <typename T, typename... Ts>
struct IndexOf<T, T, Ts...> : std::integral_constant<std::size_t, 0> {};
template <typename T, typename U, typename... Ts>
struct IndexOf<T, U, Ts...> : std::integral_constant<std::size_t, 1 + IndexOf<T, Ts...>::value> {};

template <typename T, typename... Ts>
inline constexpr bool kIsOneOf = (std::is_same_v<T, Ts> || ...);

template <typename First, typename... Rest>
struct FirstOf {
  using type = First;
};

template <typename... Ts>
constexpr std::size_t largest() {
  std::size_t size = 0;
  ((size = sizeof(Ts) > size ? sizeof(Ts) : size), ...);
  return size;
}

}  // namespace variant_detail

template <typename... Ts>
class Variant {
  static_assert(sizeof...(Ts) > 0 && sizeof...(Ts) < 256);

  template <typename T>
  static constexpr bool kIsAlternative = variant_detail::kIsOneOf<T, Ts...>;

 public:
  template <typename T>
  static constexpr std::uint8_t kIndexOf =
      static_cast<std::uint8_t>(variant_detail::IndexOf<T, Ts...>::value);

  // Holds a value-initialised first alternative, like std::variant.
  Variant() : index_(0) { new (storage_) typename variant_detail::FirstOf<Ts...>::type(); }

  // From any alternative, and only from an alternative: no conversions are guessed.
  template <typename T, typename D = std::decay_t<T>,
            typename = std::enable_if_t<kIsAlternative<D>>>
  Variant(T&& value) : index_(kIndexOf<D>) {  // NOLINT: a family is built from its kinds
    new (storage_) D(std::forward<T>(value));
  }

  Variant(const Variant& other) : index_(other.index_) {
    using Fn = void (*)(void*, const void*);
    static constexpr Fn kCopy[] = {&copy_as<Ts>...};
    kCopy[index_](storage_, other.storage_);
  }

  Variant(Variant&& other) noexcept : index_(other.index_) { move_from(other); }

  Variant& operator=(const Variant& other) {
    if (this != &other) *this = Variant(other);
    return *this;
  }

  // Always by taking the value out and building it again, never by the alternative's own
  // move assignment: `other` may live inside the value this one holds (a node replaced by its
  // own child), and one construction per alternative is less code than a construction and an
  // assignment.
  Variant& operator=(Variant&& other) noexcept {
    if (this == &other) return *this;
    Variant taken(std::move(other));
    destroy();
    index_ = taken.index_;
    move_from(taken);
    return *this;
  }

  template <typename T, typename D = std::decay_t<T>,
            typename = std::enable_if_t<kIsAlternative<D>>>
  Variant& operator=(T&& value) {
    if (index_ == kIndexOf<D>) {
      *ptr<D>() = std::forward<T>(value);
    } else {
      D fresh(std::forward<T>(value));
      destroy();
      new (storage_) D(std::move(fresh));
      index_ = kIndexOf<D>;
    }
    return *this;
  }

  // Replaces the value held by a `T` built from `args`; returns the new value.
  template <typename T, typename... Args>
  T& emplace(Args&&... args) {
    static_assert(kIsAlternative<T>, "not an alternative of this variant");
    if constexpr (sizeof...(Args) == 0 && std::is_nothrow_default_constructible_v<T>) {
      destroy();
      new (storage_) T();
    } else {
      // Built first: the arguments may refer into the value held, and building may throw.
      T fresh(std::forward<Args>(args)...);
      destroy();
      new (storage_) T(std::move(fresh));
    }
    index_ = kIndexOf<T>;
    return *ptr<T>();
  }

  ~Variant() { destroy(); }

  std::size_t index() const noexcept { return index_; }

  template <typename T>
  bool holds() const noexcept {
    static_assert(kIsAlternative<T>, "not an alternative of this variant");
    return index_ == kIndexOf<T>;
  }
  template <typename T>
  T* get_if() noexcept {
    return holds<T>() ? ptr<T>() : nullptr;
  }
  template <typename T>
  const T* get_if() const noexcept {
    return holds<T>() ? ptr<T>() : nullptr;
  }

  // Calls `f` with the alternative held.
  template <typename F>
  void visit(F&& f) {
    using Fn = void (*)(void*, F&);
    static constexpr Fn kCall[] = {&call_as<Ts, F>...};
    kCall[index_](storage_, f);
  }
  template <typename F>
  void visit(F&& f) const {
    using Fn = void (*)(const void*, F&);
    static constexpr Fn kCall[] = {&call_const_as<Ts, F>...};
    kCall[index_](storage_, f);
  }

 private:
  template <typename T>
  T* ptr() noexcept {
    return std::launder(reinterpret_cast<T*>(storage_));
  }
  template <typename T>
  const T* ptr() const noexcept {
    return std::launder(reinterpret_cast<const T*>(storage_));
  }

  void move_from(Variant& other) noexcept {
    static_assert((std::is_nothrow_move_constructible_v<Ts> && ...),
                  "every alternative must move without throwing");
    using Fn = void (*)(void*, void*);
    static constexpr Fn kMove[] = {&move_as<Ts>...};
    kMove[index_](storage_, other.storage_);
  }

  void destroy() noexcept {
    using Fn = void (*)(void*);
    static constexpr Fn kDestroy[] = {&destroy_as<Ts>...};
    kDestroy[index_](storage_);
  }

  template <typename T>
  static void copy_as(void* to, const void* from) {
    new (to) T(*static_cast<const T*>(from));
  }
  template <typename T>
  static void move_as(void* to, void* from) noexcept {
    new (to) T(std::move(*static_cast<T*>(from)));
  }
  template <typename T>
  static void destroy_as(void* at) noexcept {
    static_cast<T*>(at)->~T();
  }
  template <typename T, typename F>
  static void call_as(void* at, F& f) {
    f(*static_cast<T*>(at));
  }
  template <typename T, typename F>
  static void call_const_as(const void* at, F& f) {
    f(*static_cast<const T*>(at));
  }

  alignas(Ts...) unsigned char storage_[variant_detail::largest<Ts...>()];
  std::uint8_t index_;
};

// The std::variant spellings, so that code reads the same as with the standard one.
template <typename T, typename... Ts>
T* get_if(Variant<Ts...>* v) noexcept {
  return v ? v->template get_if<T>() : nullptr;
}
template <typename T, typename... Ts>
const T* get_if(const Variant<Ts...>* v) noexcept {
  return v ? v->template get_if<T>() : nullptr;
}
template <typename T, typename... Ts>
bool holds_alternative(const Variant<Ts...>& v) noexcept {
  return v.template holds<T>();
}
// For tests and tools, which know the alternative; a wrong guess throws.
template <typename T, typename... Ts>
T& get(Variant<Ts...>& v) {
  if (T* p = v.template get_if<T>()) return *p;
  throw std::logic_error("plovis::get: the variant holds another alternative");
}
template <typename T, typename... Ts>
const T& get(const Variant<Ts...>& v) {
  if (const T* p = v.template get_if<T>()) return *p;
  throw std::logic_error("plovis::get: the variant holds another alternative");
}

}  // namespace plovis
