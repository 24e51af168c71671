#pragma once
// The top row of an instrument face: a readout screen at the left margin and buttons aligned to
// the right edge. The pictures are drawn for the small phone and shown larger on the larger
// screens (the 5.5-inch phone shows them 4/3 larger on a screen only 1.29 times as wide), so a
// row that fits one class may not fit another; the readout gives way there rather than lie
// under a button.

// The width the readout at `readoutX` keeps: its own width where that ends at least `spacing`
// before the first button (at `firstButtonX`), else what is left up to that point (never below 0).
double topRowReadoutWidth(double readoutX, double readoutWidth, double firstButtonX, double spacing);
