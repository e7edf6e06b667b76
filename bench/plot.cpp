/*
 * Builds both charts as one growing string of SVG elements and returns it, with no file access and
 * no state kept between calls. Each chart function works out its size, opens the document through
 * svg_head, appends elements in painting order and closes the svg element itself. Data maxima pass
 * through nice_ceiling, so the axes end on round numbers and data without a positive value still
 * gets a usable scale. The sweep chart first regroups its flat list of points into Series, which
 * line_chart then draws twice with different x values.
 */
#include "plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "pipeline/draw_models.h"

namespace {

// One colour per draw model, far enough apart to tell fifteen lines apart.
constexpr const char* MODEL_COLORS[DRAW_MODEL_COUNT] = {
    "#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd", "#8c564b", "#e377c2", "#7f7f7f",
    "#bcbd22", "#17becf", "#393b79", "#ad494a", "#637939", "#8c6d31", "#7b4173"};

// A number outside the table gets black, so a bad model number still draws and never indexes past
// the array.
const char* model_color(int model) {
    return model >= 0 && model < DRAW_MODEL_COUNT ? MODEL_COLORS[model] : "#000000";
}

// Trailing blanks of the name are cut. For a name of blanks only, find_last_not_of gives npos, and
// npos + 1 wraps to 0, so the whole name is erased.
std::string model_label(int model) {
    std::string name = model >= 0 && model < DRAW_MODEL_COUNT ? DrawModels[model].name : "?";
    name.erase(name.find_last_not_of(' ') + 1);
    return std::to_string(model) + " " + name;
}

// The pattern must take exactly one double; the result is cut at 63 characters.
std::string format(const char* pattern, double value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// A tick's value, short: 400k, 1.2M, 0.5.
std::string tick_label(double v) {
    // The %g form drops trailing zeros, so 400000 becomes 400k and 1200000 becomes 1.2M.
    if (v >= 1e6) return format("%gM", v / 1e6);
    if (v >= 1e3) return format("%gk", v / 1e3);
    return format("%g", v);
}

// The smallest of 1, 2, 5 times a power of ten that is at least value (and positive).
double nice_ceiling(double value) {
    // Zero, negative, infinite and NaN input all give 1, so a chart without data has a divisor
    // other than zero.
    if (!(value > 0) || !std::isfinite(value)) return 1.0;
    // For 37 the power is 10, and the steps 10, 20, 50 stop at 50. For 0.3 the power is 0.1 and
    // the result is 0.5.
    const double power = std::pow(10.0, std::floor(std::log10(value)));
    for (const double step : {1.0, 2.0, 5.0, 10.0}) {
        // The small relative slack keeps a value already on a step from being pushed to the next
        // one by rounding in pow.
        if (step * power >= value * (1 - 1e-12)) return step * power;
    }
    return 10.0 * power;
}

// Only the text is escaped, so callers pass it plain. The extra attributes go in as they are, must
// begin with a space, and share the 160-byte buffer with the position and anchor; the text is
// appended outside it and may have any length.
std::string text_element(double x, double y, const std::string& text, const char* anchor = "start",
                         const char* extra = "") {
    char head[160];
    std::snprintf(head, sizeof head, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"%s\"%s>", x, y, anchor, extra);
    return head + xml_escaped(text) + "</text>\n";
}

// Leaves the svg element open for the caller to close. The white rectangle comes first because
// later elements paint over earlier ones.
std::string svg_head(int width, int height, const std::string& title) {
    char head[320];
    std::snprintf(head, sizeof head,
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\" "
                  "font-family=\"sans-serif\" font-size=\"12\">\n"
                  "<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n",
                  width, height, width, height);
    return head + text_element(width / 2.0, 22, title, "middle", " font-size=\"15\"");
}

// One chart of lines, x and y from zero to a nice maximum, with five ticks each.
struct Series {
    // Picks the colour only; several series may carry the same model and then look alike.
    int model;
    std::vector<std::pair<double, double>> points;  // sorted by x
};

// Returns a fragment without an svg element, so two charts can share one document. The rectangle
// given is the plot area alone: tick labels and axis titles lie outside it, to the left and up to
// 34 below, and the caller must leave that margin.
std::string line_chart(double left, double top, double width, double height, const std::string& x_label,
                       const std::vector<Series>& series) {
    double x_max = 0, y_max = 0;
    for (const Series& s : series) {
        for (const auto& p : s.points) {
            x_max = std::max(x_max, p.first);
            y_max = std::max(y_max, p.second);
        }
    }
    x_max = nice_ceiling(x_max);
    y_max = nice_ceiling(y_max);
    auto sx = [&](double x) { return left + width * x / x_max; };
    // SVG's y grows downwards, so zero maps to the bottom edge and y_max to the top.
    auto sy = [&](double y) { return top + height - height * y / y_max; };
    std::string out;
    char line[256];
    std::snprintf(line, sizeof line,
                  "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"none\" stroke=\"#888\"/>\n",
                  left, top, width, height);
    out += line;
    // Both ends are included, giving five equal steps: a maximum of 200 is marked at 0, 40, 80,
    // 120, 160 and 200.
    for (int i = 0; i <= 5; ++i) {
        const double xv = x_max * i / 5, yv = y_max * i / 5;
        std::snprintf(line, sizeof line,
                      "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#ddd\"/>\n"
                      "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#ddd\"/>\n",
                      sx(xv), top, sx(xv), top + height, left, sy(yv), left + width, sy(yv));
        out += line;
        out += text_element(sx(xv), top + height + 16, tick_label(xv), "middle");
        out += text_element(left - 6, sy(yv) + 4, tick_label(yv), "end");
    }
    out += text_element(left + width / 2, top + height + 34, x_label, "middle");
    // The rotation is about the label's own anchor point, so the text turns in place and reads
    // upwards.
    out += text_element(left - 48, top + height / 2, "median ms", "middle",
                        (" transform=\"rotate(-90 " + format("%.1f", left - 48) + " " +
                         format("%.1f", top + height / 2) + ")\"")
                            .c_str());
    for (const Series& s : series) {
        std::string points;
        for (const auto& p : s.points) points += format("%.1f,", sx(p.first)) + format("%.1f ", sy(p.second));
        out += "<polyline fill=\"none\" stroke-width=\"1.5\" stroke=\"" + std::string(model_color(s.model)) +
               "\" points=\"" + points + "\"/>\n";
        // The circles also keep a series of a single point visible, for which the polyline has no
        // segment to draw.
        for (const auto& p : s.points) {
            std::snprintf(line, sizeof line, "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"2.5\" fill=\"%s\"/>\n", sx(p.first),
                          sy(p.second), model_color(s.model));
            out += line;
        }
    }
    return out;
}

}  // namespace

// Works in one pass over the input, so the ampersand of an entity just written is not escaped
// again. Other bytes, UTF-8 sequences included, pass through unchanged.
std::string xml_escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += c; break;
        }
    }
    return out;
}

std::string bar_plot_svg(const std::string& title, const std::vector<PlotBar>& bars) {
    constexpr int LABEL_WIDTH = 330, BAR_AREA = 520, ROW = 24, TOP = 44, RIGHT = 110;
    const int width = LABEL_WIDTH + BAR_AREA + RIGHT;
    const int height = TOP + ROW * int(bars.size()) + 40;
    double most = 0;
    for (const PlotBar& b : bars) most = std::max(most, b.median_ms);
    // The longest bar need not fill the area: with a largest median of 37 the scale ends at 50,
    // and that bar is 520 * 37 / 50 = 384.8 wide.
    const double scale_max = nice_ceiling(most);
    std::string out = svg_head(width, height, title);
    char line[256];
    for (size_t i = 0; i < bars.size(); ++i) {
        const PlotBar& b = bars[i];
        const double y = TOP + ROW * double(i);
        // A median that is not positive gets a bar of zero width, since SVG allows no negative
        // one, but keeps its row and its printed value.
        const double length = b.median_ms > 0 ? BAR_AREA * b.median_ms / scale_max : 0;
        out += text_element(LABEL_WIDTH - 8, y + ROW * 0.65, model_label(b.model), "end");
        std::snprintf(line, sizeof line, "<rect x=\"%d\" y=\"%.1f\" width=\"%.1f\" height=\"%d\" fill=\"%s\"/>\n",
                      LABEL_WIDTH, y + 3, length, ROW - 6, model_color(b.model));
        out += line;
        out += text_element(LABEL_WIDTH + length + 6, y + ROW * 0.65, format("%.3f ms", b.median_ms));
    }
    const double axis_y = TOP + ROW * double(bars.size()) + 4;
    std::snprintf(line, sizeof line, "<line x1=\"%d\" y1=\"%.1f\" x2=\"%d\" y2=\"%.1f\" stroke=\"#888\"/>\n",
                  LABEL_WIDTH, axis_y, LABEL_WIDTH + BAR_AREA, axis_y);
    out += line;
    for (int i = 0; i <= 5; ++i) {
        const double v = scale_max * i / 5;
        out += text_element(LABEL_WIDTH + BAR_AREA * i / 5.0, axis_y + 16, format("%g", v), "middle");
    }
    out += text_element(LABEL_WIDTH + BAR_AREA + 8, axis_y + 16, "median ms");
    return out + "</svg>\n";
}

std::string sweep_plot_svg(const std::string& title, const std::vector<PlotSweepPoint>& points) {
    std::vector<int> models;
    // Models are kept in order of first appearance, which sets both the painting order and the
    // legend order.
    for (const PlotSweepPoint& p : points) {
        if (std::find(models.begin(), models.end(), p.model) == models.end()) models.push_back(p.model);
    }
    // Against triangles: the full view's spheres. Against covered pixels: one
    // line per sphere through its three views, so the cost of filling shows
    // apart from the cost of the triangles.
    std::vector<Series> by_triangles, by_covered;
    for (const int m : models) {
        Series t{m, {}};
        std::vector<int> spheres;
        for (const PlotSweepPoint& p : points) {
            if (p.model != m) continue;
            // The view is compared as a string, because comparing the pointers would test
            // addresses rather than text.
            if (std::string(p.view) == "full") t.points.push_back({double(p.faces), p.median_ms});
            // A sphere is known by its face count alone, so points of one model with equal counts
            // join the same line.
            if (std::find(spheres.begin(), spheres.end(), p.faces) == spheres.end()) spheres.push_back(p.faces);
        }
        // The polyline joins points in stored order; without sorting by x it would run back and
        // forth.
        std::sort(t.points.begin(), t.points.end());
        by_triangles.push_back(t);
        // Two models over three spheres and three views give two series of three points by
        // triangles, and six series of three points by covered pixels.
        for (const int faces : spheres) {
            Series c{m, {}};
            for (const PlotSweepPoint& p : points) {
                if (p.model == m && p.faces == faces) c.points.push_back({double(p.covered), p.median_ms});
            }
            std::sort(c.points.begin(), c.points.end());
            by_covered.push_back(c);
        }
    }
    constexpr int CHART_W = 460, CHART_H = 320, LEFT = 70, GAP = 90, TOP = 50, LEGEND_ROW = 18;
    const int legend_top = TOP + CHART_H + 60;
    const int width = LEFT + CHART_W + GAP + CHART_W + 30;
    // The legend has three columns, and adding 2 before dividing rounds the rows up: 4 models take
    // 2 rows, 15 take 5.
    const int height = legend_top + LEGEND_ROW * ((int(models.size()) + 2) / 3) + 20;
    std::string out = svg_head(width, height, title);
    out += text_element(LEFT + CHART_W / 2.0, TOP - 8, "time against triangles (full view)", "middle");
    out += line_chart(LEFT, TOP, CHART_W, CHART_H, "triangles", by_triangles);
    const double second_left = LEFT + CHART_W + GAP;
    out += text_element(second_left + CHART_W / 2.0, TOP - 8,
                        "time against covered pixels (a line per sphere, through its views)", "middle");
    out += line_chart(second_left, TOP, CHART_W, CHART_H, "covered pixels", by_covered);
    char line[256];
    for (size_t i = 0; i < models.size(); ++i) {
        // Entries fill row by row: entry 7, at index 6, starts the third row in the first column.
        const double x = LEFT + double(i % 3) * 340, y = legend_top + LEGEND_ROW * double(i / 3);
        std::snprintf(line, sizeof line, "<rect x=\"%.1f\" y=\"%.1f\" width=\"12\" height=\"12\" fill=\"%s\"/>\n", x,
                      y - 10, model_color(models[i]));
        out += line;
        out += text_element(x + 18, y, model_label(models[i]));
    }
    return out + "</svg>\n";
}
