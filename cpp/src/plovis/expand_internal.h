// Helpers shared by the files of the expansion driver and the body rewriting; not part of the
// interface other modules use.
#pragma once

#include <cstdint>

#include "plovis/bound.h"
#include "syntax/quote.h"
#include "syntax/tree.h"
#include "util/optional.h"
#include "util/str.h"
#include "util/vec.h"

namespace plovis::expand {

// What the rewritten methods of one tree have in common: template texts, tokens at the call
// site, and call-site nodes that no edit touches after they are made. Each is made when a
// method first needs it and referred to by every later one. Sharing a node is safe because a
// method is rewritten once and its passes edit only the nodes they reach from that method,
// never what they put in: by the time a shared node hangs in a method, the method's passes
// are done with the part it hangs in.
class Shared {
 public:
  explicit Shared(syntax::Tree& tree) : templates_(tree) {}
  Shared(const Shared&) = delete;
  Shared& operator=(const Shared&) = delete;

  syntax::Tree& tree() const { return templates_.tree(); }
  syntax::Templates& templates() { return templates_; }
  // The call-site token of a text that is one token.
  syntax::TokenId token(Str text) { return templates_.token(text); }
  // A lone punctuation character at `span`.
  syntax::TokenId punct(char c, Span span);
  // `'plovis` at `span`.
  syntax::NodeId plovis_lifetime(Span span);
  // `'plovis` as a generic parameter, at the call site.
  syntax::NodeId plovis_param();
  // `name` as a path segment without arguments.
  syntax::NodeId segment(Str name);
  // `::core::<module>::<name>`, `last_arguments` on the last segment; the leading `::` is
  // reported at `leading_at` when there is one.
  syntax::NodeId core_path(Str module, Str name,
                           Optional<syntax::NodeId> last_arguments = nullopt,
                           Optional<Span> leading_at = nullopt);
  // `::core::marker::Send` or `::core::marker::Sync` as a trait bound.
  syntax::NodeId auto_trait_bound(bound::InferredBound bound);
  // `Self` as a type.
  syntax::NodeId self_type();
  // `()`.
  syntax::NodeId unit_type();
  // Whether the tree's input has the identifier `__self` anywhere. Nearly no code does, and
  // one pass over the flat input then spares searching each method for it.
  bool input_names_self_local();

 private:
  static constexpr syntax::NodeId kNone = UINT32_MAX;

  struct Segment {
    syntax::TokenId ident;
    syntax::NodeId node;
  };

  syntax::Templates templates_;
  Vec<Segment> segments_;
  // `::` at the call site, once made.
  syntax::TokenId colon2_[2] = {0, 0};
  syntax::NodeId plovis_lifetime_ = kNone;
  syntax::NodeId plovis_param_ = kNone;
  syntax::NodeId send_bound_ = kNone;
  syntax::NodeId sync_bound_ = kNone;
  syntax::NodeId self_type_ = kNone;
  syntax::NodeId unit_type_ = kNone;
  Optional<bool> input_names_self_local_;
};

// A copy of the generated token `id` reported at `at`, its names resolved as before.
syntax::TokenId relocated(syntax::Tree& tree, syntax::TokenId id, Span at);

// The tree's shared code from the context when it is for `tree`, or else `fallback`.
inline Shared& shared_for(const Context& context, Shared& fallback) {
  return context.shared != nullptr && &context.shared->tree() == &fallback.tree() ? *context.shared
                                                                                : fallback;
}

// The span of the signature's last written token (before it is rewritten), and the token of
// that span that the rewritten signature ends in: a `,` after the predicates it gained
// (`added_predicates`), or an empty `where` when it has no where clause.
Optional<Span> written_end(const syntax::Tree& tree, syntax::NodeId sig);
void end_at_written(syntax::Tree& tree, Vec<syntax::Child>& sig_children, bool added_predicates,
                    Span end);

// `#[cfg_attr(doc, doc = "...")]`: a paragraph for the end of the method's documentation that
// gives its signature as written (read before it is rewritten) and whether its future is
// `Send`. Nothing for a `#[doc(hidden)]` method, nor for an impl method without docs of its
// own, which shows the trait method's.
Optional<syntax::NodeId> written_signature_note(syntax::Tree& tree, syntax::NodeId method,
                                                bool in_impl, bool maybe_send);

namespace detail {

// `#[name]`, or `#[name args]` with `args` as written (a delimited group, or nothing), every
// token at the call site.
syntax::NodeId outer_attribute(syntax::Tree& tree, Str name, Str args = {});
// The same with `args` already built, children in the role Args.
syntax::NodeId outer_attribute(syntax::Tree& tree, Str name, const Vec<syntax::Child>& args);

// `#[must_use]`: a trait method's caller should not drop the future unawaited.
syntax::NodeId must_use_attribute(syntax::Tree& tree);

// Whether `attr` is a `cfg_attr` that holds lint levels only (`#[cfg_attr(c, allow(x))]`,
// nested `cfg_attr`s included), which go where the lint levels themselves go.
bool is_lint_cfg_attr(const syntax::Tree& tree, syntax::NodeId attr);

// Such a `cfg_attr` with every `expect` in it written `allow` (at the span of `expect`), or
// nothing when it holds no `expect` or is no such `cfg_attr`.
Optional<syntax::NodeId> cfg_attr_expect_as_allow(syntax::Tree& tree, syntax::NodeId attr);

}  // namespace detail
}  // namespace plovis::expand
