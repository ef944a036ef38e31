// Showing cards one after another in the main window's grid: a large hand-made card (close to
// the grid's limit of cells) and an ordinary 10 x 8 card in turn, the grid reset to each card's
// counts as the card view does it (one table, the one held reused when big enough), against the
// two steps it took before (the table rebuilt at the old counts, then a new one at the new).
//   tessaly_bench --benchmark_filter=Grid
#include <benchmark/benchmark.h>

#include "core/grid/card_grid.h"

namespace tessaly {
namespace {

constexpr int kLargeRows = 101;  // 100 rows and 900 columns of a hand-edited store, headers
constexpr int kLargeCols = 901;  // included: 91,001 cells
constexpr int kSmallRows = 11;
constexpr int kSmallCols = 9;

void BM_GridShowLargeThenSmallAsOneReset(benchmark::State& state) {
  CardGrid grid;
  for (auto _ : state) {
    grid.ResetGrid(kLargeRows, kLargeCols);
    grid.ResetGrid(kSmallRows, kSmallCols);
    benchmark::DoNotOptimize(grid.CellAt(kSmallRows - 1, kSmallCols - 1));
  }
}

void BM_GridShowLargeThenSmallAsResetThenResize(benchmark::State& state) {
  CardGrid grid;
  for (auto _ : state) {
    grid.ResetGrid();
    grid.SetRowAndColCount(kLargeRows, kLargeCols);
    grid.ResetGrid();
    grid.SetRowAndColCount(kSmallRows, kSmallCols);
    benchmark::DoNotOptimize(grid.CellAt(kSmallRows - 1, kSmallCols - 1));
  }
}

}  // namespace

BENCHMARK(BM_GridShowLargeThenSmallAsOneReset)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GridShowLargeThenSmallAsResetThenResize)->Unit(benchmark::kMicrosecond);

}  // namespace tessaly
