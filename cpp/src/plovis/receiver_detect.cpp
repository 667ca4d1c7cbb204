// Detecting whether a method uses `self`/`Self`, and whether an argument pattern binds
// something as `mut`. The walks look but never edit; nested items are skipped because a
// `Self` in them means that item's own type, and macro input holding `fn` is skipped because
// it may declare a function whose `Self` is not ours.
#include "plovis/receiver.h"

namespace plovis::receiver {
namespace {

bool has_ident(const std::vector<Token>& tokens, std::string_view name) {
  // Groups are flat in a token vector, so every depth is one scan; literals never match.
  for (const Token& t : tokens) {
    if (t.is_ident(name)) return true;
  }
  return false;
}

bool starts_with_self(const syntax::Path& path) {
  return !path.segments.items.empty() && path.segments.items.front().ident.is_ident("Self");
}

class HasSelf final : public syntax::VisitMut {
 public:
  bool uses_self = false;

  void visit_item(syntax::Item& /*node*/) override {}
  void visit_macro_call(syntax::MacroCall& node) override {
    if (contains_fn(node.tokens.tokens)) return;
    if (has_self_in_token_stream(node.tokens.tokens)) uses_self = true;
  }
  void visit_receiver(syntax::Receiver& /*node*/) override { uses_self = true; }
  void visit_path_expr(syntax::PathExpr& node) override {
    if (starts_with_self(node.path)) uses_self = true;
    syntax::walk(*this, node);
  }
  void visit_path_type(syntax::PathType& node) override {
    if (starts_with_self(node.path)) uses_self = true;
    syntax::walk(*this, node);
  }
};

class HasMutPat final : public syntax::VisitMut {
 public:
  plovis::Optional<Token> mut_token;

  void visit_ident_pat(syntax::IdentPat& node) override {
    if (node.mut_token) {
      // The last `mut` binding wins; what follows `@` belongs to this binding.
      mut_token = make_ident("mut", node.mut_token->span);
      return;
    }
    syntax::walk(*this, node);
  }
};

}  // namespace

bool has_self_in_sig(syntax::Signature& sig) {
  HasSelf visitor;
  visitor.visit_signature(sig);
  return visitor.uses_self;
}

bool has_self_in_block(syntax::Block& block) {
  HasSelf visitor;
  visitor.visit_block(block);
  return visitor.uses_self;
}

bool has_self_in_token_stream(const std::vector<Token>& tokens) { return has_ident(tokens, "Self"); }

bool contains_fn(const std::vector<Token>& tokens) { return has_ident(tokens, "fn"); }

plovis::Optional<Token> mut_pat(syntax::Pat& pat) {
  HasMutPat visitor;
  visitor.visit_pat(pat);
  return visitor.mut_token;
}

}  // namespace plovis::receiver
