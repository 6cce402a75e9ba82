// An equation laid out as boxes, against the text layout of the same characters as one plain line.
//
// PlainLine is the baseline: lay_out_text of the equation's displayed characters in the equation font.
// LayOutEquation is lay_out_equation of the same equation (a fraction, a superscript, a sum with both
// limits, a square root and stretched parentheses): the text parsed, every text node shaped on a line of
// its own, the ink of every glyph read from the font, the structures built and the reference line laid
// out. The toolkit's cache of shaped segments is emptied before each pass (outside the timing), so both
// shape everything. The ratio of the two is printed after the runs.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/time_reporter.hpp"
#include "canvas/canvas.hpp"
#include "canvas/math/math_layout.hpp"

namespace {

namespace node = onestore::math_node;

canvas::CanvasFonts& fonts() {
  static canvas::CanvasFonts fonts = canvas::register_font_substitutes();
  return fonts;
}

onestore::MathNode letter(char32_t c) { return {node::Letter{c}}; }
onestore::MathNode op(char32_t c) { return {node::Character{c}}; }
onestore::MathNode object(std::uint32_t kind, std::vector<onestore::MathArgument> arguments,
                          std::vector<char32_t> symbols = {}) {
  return {node::Object{kind, std::move(arguments), std::nullopt, std::move(symbols)}};
}

std::vector<onestore::MathNode> nodes() {
  const onestore::MathArgument a = {letter(U'a')};
  const onestore::MathArgument b = {letter(U'b')};
  return {
      object(16, {{letter(U'a'), op(U'+'), letter(U'b')}, {letter(U'c')}}),
      op(U'+'),
      object(31, {{letter(U'x')}, {{node::Number{"2"}}}}),
      op(U'='),
      object(21,
             {{letter(U'i'), op(U'='), {node::Number{"1"}}}, {letter(U'n')}, {letter(U'x'), op(U'+'), letter(U'y')}},
             {0x2211}),
      op(U'-'),
      object(25, {{letter(U'x'), op(U'+'), letter(U'y')}}),
      op(U'+'),
      object(13, {{object(16, {a, b}), op(U'+'), letter(U'z')}}, {U'(', U')'}),
  };
}

struct Equation {
  canvas::FormattedText text;   // the stored equation
  canvas::FormattedText plain;  // its displayed characters in the equation font
};

const Equation& shared_equation() {
  static const Equation e = [] {
    onestore::Format base;
    base.font_size = 11.0f;
    Equation out;
    out.text = onestore::equation_text(nodes(), base);
    onestore::Format plain;
    plain.font = "Cambria Math";
    plain.font_size = 11.0f;
    out.plain = onestore::rich_text_with_format("(a+b)/c+x2=\xE2\x88\x91i=1nx+y-\xE2\x88\x9Ax+y+((a/b)+z)", plain);
    return out;
  }();
  return e;
}

// Each pass with the shaped-segment cache emptied first, outside the timing.
template <typename LayOut>
void passes(benchmark::State& state, LayOut lay_out) {
  canvas::CanvasFonts& f = fonts();
  for (auto _ : state) {
    state.PauseTiming();
    ui::evict_stale_text(f.text, f.generation + 2);
    state.ResumeTiming();
    auto laid = lay_out(f);
    if (!laid) {
      state.SkipWithError("the layout failed");
      return;
    }
    benchmark::DoNotOptimize(laid);
  }
}

void PlainLine(benchmark::State& state) {
  passes(state, [](canvas::CanvasFonts& f) { return canvas::lay_out_text(f, shared_equation().plain, {}, 1000.0f); });
}
BENCHMARK(PlainLine)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void LayOutEquation(benchmark::State& state) {
  passes(state, [](canvas::CanvasFonts& f) { return canvas::lay_out_equation(f, shared_equation().text); });
}
BENCHMARK(LayOutEquation)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) { return onestore::bench::run_with_ratio(argc, argv, "LayOutEquation", "PlainLine"); }
