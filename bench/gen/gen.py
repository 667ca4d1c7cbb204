#!/usr/bin/env python3
"""Writes the benchmark crates: N traits of M async methods each, with one impl per trait.

The methods cycle through ten shapes (shared and exclusive receivers, `Box<Self>`, no
receiver, elided and named lifetimes, generic parameters with bounds and a where clause,
`impl Trait` arguments, destructured and wildcard arguments, no return type, a provided
method) with bodies of loops, matches, closures and method calls.

Variants of the same code:
  native    `async fn` as the language has it, no macro
  expanded  the code the attribute expands to, written out by hand, no macro
  attr      `#[plovis]` on every trait and impl, from the dependency `attr` (plovis or a floor)

  gen.py --traits N --methods M --variant attr --macro-path DIR --name NAME --out DIR
"""

import argparse
import os
import re

MUST_USE = "#[must_use]"


def lints(sh, args, body):
    """The method's lint attributes, as the attribute writes them: `elided_named_lifetimes` for
    a written return type other than `()`, then clippy's under `cfg(clippy)`, only those its
    generated code can raise (a typed receiver, underscore and same-name bindings, a written
    where clause)."""
    owned = [p for p, t in args if not t.startswith("&")]
    underscore = bool(sh.receiver) or any(
        not re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", p) or p.startswith("_") for p in owned)
    names = []
    if body:
        names += ["clippy::async_yields_async", "clippy::diverging_sub_expression",
                  "clippy::let_unit_value"]
        if sh.receiver and sh.receiver.startswith("self:"):
            names.append("clippy::needless_arbitrary_self_type")
        if underscore:
            names.append("clippy::no_effect_underscore_binding")
        if owned:
            names.append("clippy::shadow_same")
    names.append("clippy::type_complexity")
    if sh.where:
        names.append("clippy::type_repetition_in_bounds")
    if body and underscore:
        names.append("clippy::used_underscore_binding")
    rustc = "#[allow(elided_named_lifetimes)] " if sh.ret and sh.ret != "()" else ""
    return rustc + "#[cfg_attr(clippy, allow(" + ", ".join(names) + "))]"


class Shape:
    """One method shape: its signature pieces, its impl body and, for the provided method,
    the trait's default body. `args` are (pattern, type) pairs after the receiver."""

    def __init__(self, name, receiver, args, ret=None, lifetimes=(), types=(), where=None,
                 body="", default=None, trait_args=None):
        self.name = name
        self.receiver = receiver
        self.args = args
        self.ret = ret
        self.lifetimes = lifetimes  # ["'a"]
        self.types = types  # [("V", "Clone + Send + 'static")]
        self.where = where
        self.body = body
        self.default = default
        # A method without a body may not destructure its arguments.
        self.trait_args = trait_args if trait_args is not None else args


SHAPES = [
    Shape("get", "&self", [("key", "u32")], "Option<String>",
          body="""
        if key == 0 {
            return None;
        }
        let mut out = self.name.clone();
        for (i, b) in self.data.iter().enumerate() {
            if (i as u32 + key) % 3 == 0 {
                out.push(char::from(b'a' + b % 26));
            }
        }
        Some(out)"""),
    Shape("set", "&mut self", [("key", "u32"), ("value", "String")],
          body="""
        self.v = self.v.wrapping_add(key);
        self.name = value;
        match key % 4 {
            0 => self.data.clear(),
            1 => self.data.push(key as u8),
            n => self.data.extend((0..n).map(|x| x as u8)),
        }"""),
    Shape("lookup", "&self", [("name", "&str"), ("limit", "usize")], "Vec<u32>",
          body="""
        let mut found = Vec::with_capacity(limit);
        for (i, c) in name.chars().enumerate().take(limit) {
            if c.is_alphanumeric() && self.data.get(i).copied().unwrap_or(0) > 3 {
                found.push(c as u32 + self.v);
            }
        }
        found.sort_unstable();
        found"""),
    Shape("generic", "&self", [("value", "V"), ("n", "usize")], "Vec<V>",
          types=[("V", "Clone + Send + 'static")],
          body="""
        let count = n.min(self.data.len() + 1);
        let mut out = Vec::new();
        while out.len() < count {
            out.push(value.clone());
        }
        out"""),
    Shape("borrowed", "&'a self", [("s", "&'a str")], "&'a str", lifetimes=["'a"],
          body="""
        let cut = s.len().min(self.name.len());
        if cut == 0 { self.name.as_str() } else { &s[..cut] }"""),
    Shape("make", None, [("seed", "u64")], "u64",
          body="""
        let mut x = seed ^ 0x9e37_79b9_7f4a_7c15;
        for _ in 0..8 {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
        }
        x"""),
    Shape("pattern", "&self", [("(a, b)", "(u32, u32)"), ("_", "u8")], "u32",
          trait_args=[("pair", "(u32, u32)"), ("_", "u8")],
          body="""
        let s = a.wrapping_mul(b);
        match (s % 5, self.v) {
            (0, v) if v > 10 => s + v,
            (1, _) => s.rotate_left(3),
            (r, v) => r ^ v,
        }"""),
    Shape("provided", "&self", [("x", "u32")], "u32",
          default="""
        let mut acc = x;
        for i in 0..4u32 {
            acc = acc.wrapping_mul(31).wrapping_add(i);
        }
        acc"""),
    Shape("consume", "self: Box<Self>", [], "String",
          body="""
        let mut s = self.name;
        for b in self.data {
            s.push_str(if b % 2 == 0 { "even" } else { "odd" });
        }
        s"""),
    Shape("describe", "&self", [("d", "D"), ("it", "impl Iterator<Item = u32> + Send")],
          "String", types=[("D", "")], where="D: std::fmt::Display + Send",
          body="""
        let total: u64 = it.map(u64::from).sum();
        let mut s = d.to_string();
        if total > u64::from(self.v) {
            s.push('+');
        }
        s"""),
]


def method_plan(m):
    """The (method name, shape) list of one trait: the shapes in turn, numbered."""
    return [(f"{SHAPES[k % len(SHAPES)].name}_{k}", SHAPES[k % len(SHAPES)]) for k in range(m)]


# ---- native source

def native_sig(name, sh, args):
    generics = list(sh.lifetimes) + [f"{t}: {b}" if b else t for t, b in sh.types]
    params = ([sh.receiver] if sh.receiver else []) + [f"{p}: {t}" for p, t in args]
    s = f"async fn {name}"
    if generics:
        s += "<" + ", ".join(generics) + ">"
    s += "(" + ", ".join(params) + ")"
    if sh.ret:
        s += f" -> {sh.ret}"
    if sh.where:
        s += f" where {sh.where}"
    return s


# ---- hand expansion, as the attribute rewrites these shapes

def name_elided(ty, counter):
    """Names each `&` without a lifetime in `ty` as 'lifeN."""
    out = []
    i = 0
    while i < len(ty):
        if ty[i] == "&" and not ty[i + 1:].lstrip().startswith("'"):
            out.append(f"&'life{counter[0]} ")
            counter[0] += 1
        else:
            out.append(ty[i])
        i += 1
    return "".join(out)


def expanded_sig(name, sh, args, send=True):
    counter = [0]
    params = []
    binding_args = []  # (index, pattern, type) for the body rewriting
    index = 0
    if sh.receiver:
        r = sh.receiver
        if r == "&self":
            r = name_elided("&self", counter)
        elif r == "&mut self":
            r = f"&'life{counter[0]} mut self"
            counter[0] += 1
        params.append(r)
        index += 1
    for p, t in args:
        t2 = name_elided(t, counter)
        if t2.startswith("impl "):
            t2 = "impl 'plovis + " + t2[len("impl "):]
        if t.startswith("&"):
            pat = p
        elif re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", p) and p != "_":
            pat = p
        else:
            pat = f"__arg{index}"
        params.append(f"{pat}: {t2}")
        binding_args.append((index, p, t))
        index += 1
    elided = [f"'life{i}" for i in range(counter[0])]
    generics = list(sh.lifetimes) + elided + ["'plovis"] + [t for t, _ in sh.types]
    preds = []
    if sh.where:
        preds.append(sh.where)
    for lt in sh.lifetimes:
        preds.append(f"{lt}: 'plovis +")
    for t, b in sh.types:
        preds.append(f"{t}: 'plovis + {b}")
    for lt in elided:
        preds.append(f"{lt}: 'plovis")
    # A reference receiver bounds `Self` by its lifetime, which outlives 'plovis.
    if (sh.receiver and not sh.receiver.startswith("&")) or (not sh.receiver and "Self" in (sh.ret or "")):
        preds.append("Self: 'plovis")
    out = sh.ret or "()"
    bound = "::core::marker::Send + 'plovis" if send else "'plovis"
    s = f"fn {name}<" + ", ".join(generics) + ">(" + ", ".join(params) + ")"
    s += f" -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = {out}> + {bound}>>"
    if preds:
        s += " where " + ", ".join(preds)
    return s, binding_args


def expanded_body(sh, body, binding_args):
    lets = []
    if sh.receiver:
        lets.append("let mut __self = self;" if "mut self" in sh.receiver else "let __self = self;")
        body = re.sub(r"\bself\b", "__self", body)
    for i, p, t in binding_args:
        if t.startswith("&"):
            continue
        if p == "_":
            lets.append(f"let __arg{i} = __arg{i};")
        elif re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", p):
            lets.append(f"let {p} = {p};")
        else:
            lets.append(f"let {p} = {{ let __arg{i} = __arg{i}; __arg{i} }};")
    lets = " ".join(lets)
    if sh.ret is None:
        inner = f"{lets} let _: () = {{{body}\n        }};"
    else:
        r = sh.ret
        # The prelude only where the body may return early: `return`, `?` or a macro call.
        prelude = ""
        if re.search(r"\breturn\b|\?|\w!\s*[(\[{]", body):
            prelude = (f"if let ::core::option::Option::Some(__ret) = ::core::option::Option::None::<{r}> "
                       "{ #[allow(unreachable_code)] return __ret; } ")
        inner = f"{prelude}{lets} let __ret: {r} = {{{body}\n        }}; #[allow(unreachable_code)] __ret"
    return f"{{ Box::pin(async move {{ {inner} }}) }}"


# ---- the crate

HEADER = """\
// Generated by bench/gen/gen.py: {n} traits x {m} async methods, variant `{variant}`.
#![allow(unused, dead_code, unknown_lints, renamed_and_removed_lints, async_fn_in_trait)]
#![allow(clippy::all)]
"""


def trait_block(i, m, variant):
    lines = []
    if variant == "attr":
        lines.append("#[plovis]")
    lines.append(f"pub trait Store{i}: Send + Sync {{")
    for name, sh in method_plan(m):
        if variant == "expanded":
            sig, bargs = expanded_sig(name, sh, sh.trait_args)
            if sh.default:
                lines.append(f"    {MUST_USE} {lints(sh, sh.trait_args, True)}")
                lines.append(f"    {sig} {expanded_body(sh, sh.default, bargs)}")
            else:
                lines.append(f"    {MUST_USE} {lints(sh, sh.trait_args, False)}")
                lines.append(f"    {sig};")
        else:
            if sh.default:
                lines.append(f"    {native_sig(name, sh, sh.trait_args)} {{{sh.default}\n    }}")
            else:
                lines.append(f"    {native_sig(name, sh, sh.trait_args)};")
    lines.append("}")
    return "\n".join(lines)


def impl_block(i, m, variant):
    lines = [
        f"pub struct Item{i} {{ pub v: u32, pub name: String, pub data: Vec<u8> }}",
        "",
    ]
    if variant == "attr":
        lines.append("#[plovis]")
    lines.append(f"impl Store{i} for Item{i} {{")
    for name, sh in method_plan(m):
        if sh.default:
            continue
        if variant == "expanded":
            sig, bargs = expanded_sig(name, sh, sh.args)
            lines.append(f"    {lints(sh, sh.args, True)}")
            lines.append(f"    {sig} {expanded_body(sh, sh.body, bargs)}")
        else:
            lines.append(f"    {native_sig(name, sh, sh.args)} {{{sh.body}\n    }}")
    lines.append("}")
    return "\n".join(lines)


def crate_source(n, m, variant):
    parts = [HEADER.format(n=n, m=m, variant=variant)]
    if variant == "attr":
        parts.append("use attr::plovis;\n")
    for i in range(n):
        parts.append(trait_block(i, m, variant))
        parts.append("")
        parts.append(impl_block(i, m, variant))
        parts.append("")
    return "\n".join(parts)


def manifest(name, macro_path):
    dep = ""
    if macro_path:
        dep = f'\n[dependencies]\nattr = {{ path = "{macro_path}", package = "{package_name(macro_path)}" }}\n'
    return f"""\
# Generated by bench/gen/gen.py. A workspace of its own, so that only this crate is measured.
[package]
name = "{name}"
version = "0.0.0"
edition = "2021"
publish = false

[lib]
path = "src/lib.rs"
{dep}
[workspace]
"""


def package_name(path):
    with open(os.path.join(path, "Cargo.toml")) as f:
        for line in f:
            m = re.match(r'\s*name\s*=\s*"([^"]+)"', line)
            if m:
                return m.group(1)
    raise SystemExit(f"no package name in {path}/Cargo.toml")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--traits", type=int, required=True)
    ap.add_argument("--methods", type=int, required=True)
    ap.add_argument("--variant", choices=["native", "expanded", "attr"], required=True)
    ap.add_argument("--macro-path", help="the macro crate, for --variant attr")
    ap.add_argument("--name", required=True, help="package name of the generated crate")
    ap.add_argument("--out", required=True, help="directory of the generated crate")
    a = ap.parse_args()
    if (a.variant == "attr") != bool(a.macro_path):
        ap.error("--macro-path goes with --variant attr, and only with it")
    os.makedirs(os.path.join(a.out, "src"), exist_ok=True)
    macro_path = os.path.abspath(a.macro_path) if a.macro_path else None
    files = {
        "Cargo.toml": manifest(a.name, macro_path),
        "src/lib.rs": crate_source(a.traits, a.methods, a.variant),
    }
    for rel, text in files.items():
        path = os.path.join(a.out, rel)
        # Unchanged files keep their time stamps, so cargo does not rebuild for nothing.
        if os.path.exists(path) and open(path).read() == text:
            continue
        with open(path, "w") as f:
            f.write(text)


if __name__ == "__main__":
    main()
