// The bench tool's charts (--plot FILE.svg): the per-model medians of a run
// as labelled bars, and a sweep's times against triangles and against
// covered pixels, one line per draw model, so a run can be looked at
// rather than read. Plain SVG text, every label an SVG text element.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct PlotBar {
    int model;
    double median_ms;
};

struct PlotSweepPoint {
    int model;
    const char* view;  // "quarter", "half", "full"
    int faces;
    size_t covered;
    double median_ms;
};

// The SVG of one bar per model, in the given order, each labelled with the
// model's number and name and its median.
std::string bar_plot_svg(const std::string& title, const std::vector<PlotBar>& bars);
// The SVG of two charts: median time against triangles in the full view,
// and against covered pixels in every view; a line and a legend entry per model.
std::string sweep_plot_svg(const std::string& title, const std::vector<PlotSweepPoint>& points);
// Text with the five characters XML reserves replaced by their entities.
std::string xml_escaped(const std::string& text);
