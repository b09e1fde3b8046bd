// A render's cost, decided from the model before anything is drawn, in about a nanosecond of
// cairo's work a unit. What cairo's time grows with, measured on hand-made drawings:
// - each object's fixed work (a context saved, a path built, a fill or stroke set up), and each
//   line of a pattern brush's hatch (a stroke through a clip);
// - the rows each path edge spans (the scan converter steps every active edge on every row);
// - the crossings of one path's edges with each other (the scan converter keeps its edges in
//   order row by row, and every crossing is a swap): the superlinear term, as a self-crossing
//   curve of n segments crosses itself up to n^2 times. Bounded from above with a grid over the
//   object: edges sharing a cell may cross, edges in different cells cannot;
// - the pixels each object covers (its box on the surface), which every fill composites;
// - the pixels of placed bitmaps as decoded, and a text's letters (em size squared, times the
//   characters).
// Above the budget a host refuses the render in one line (wpg --max-render-cost, the libraries'
// WPG_MAX_RENDER_COST).
#ifndef WPG_PLATFORM_DRAWING_RENDER_COST_H
#define WPG_PLATFORM_DRAWING_RENDER_COST_H

#include <stdint.h>

#include <string>

#include "drawing/drawing_model.h"

// The default budget: under two seconds of cairo's work, thirty times the costliest shared
// drawing at 96 dpi (docs/safety.md).
const uint64_t kDefaultMaxRenderCost = 2000000000ull;

struct RenderCost {
    double objects = 0;    // fixed work
    double hatch_lines = 0;  // lines of pattern brushes' hatches
    double edge_rows = 0;  // rows spanned by every edge
    double crossings = 0;  // the bound on edges crossing within one path
    double area = 0;       // pixels covered, summed over the objects
    double bitmap = 0;     // pixels of placed bitmaps as decoded
    double text = 0;       // letters' pixels
    double total = 0;      // in units, the weights applied
};

// The cost of drawing the page onto width x height pixels.
RenderCost EstimateRenderCost(const Drawing& drawing, double width, double height);

// Whether the cost is within limit (0: no limit); else false with *refusal naming the cost, its
// largest part and the option or variable (option) that raises it.
bool WithinRenderBudget(const RenderCost& cost, uint64_t limit, const char* option, std::string* refusal);

// The value of --max-render-cost: decimal digits only.
bool ParseMaxRenderCost(const char* text, uint64_t* limit);
// The budget for the libraries: WPG_MAX_RENDER_COST, read at each call; unset or no number
// keeps the default.
uint64_t EnvironmentMaxRenderCost();

#endif
