// The bench's SVG charts: labels as text elements, bars in proportion,
// one line per model in each sweep chart, and text that cannot break the XML.
#include "plot.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace {

int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The width attributes of the bars (the filled rects after the white background).
std::vector<double> bar_widths(const std::string& svg) {
    std::vector<double> widths;
    const std::regex bar("<rect x=\"[0-9.]+\" y=\"[0-9.]+\" width=\"([0-9.]+)\" height=\"18\"");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), bar); it != std::sregex_iterator(); ++it) {
        widths.push_back(std::stod((*it)[1]));
    }
    return widths;
}

}  // namespace

TEST(BenchPlot, BarsAreLabelledWithNumberAndNameAndInProportion) {
    const std::string svg = bar_plot_svg("medians", {{2, 1.5}, {14, 3.0}, {0, 0.0}});
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    EXPECT_NE(svg.find("<svg xmlns=\"http://www.w3.org/2000/svg\""), std::string::npos);
    EXPECT_EQ(count(svg, ">2 Gouraud Shading</text>"), 1);
    EXPECT_EQ(count(svg, ">14 Shadow + spot light</text>"), 1);
    EXPECT_EQ(count(svg, ">0 Nodes of object</text>"), 1);
    EXPECT_EQ(count(svg, ">1.500 ms</text>"), 1);
    EXPECT_EQ(count(svg, ">3.000 ms</text>"), 1);
    const std::vector<double> widths = bar_widths(svg);
    ASSERT_EQ(widths.size(), 3u);
    EXPECT_NEAR(widths[1], 2 * widths[0], 0.11);
    EXPECT_EQ(widths[2], 0.0);
    EXPECT_EQ(count(svg, "<text"), count(svg, "</text>"));
    EXPECT_NE(svg.find("</svg>\n"), std::string::npos);
}

TEST(BenchPlot, SweepDrawsTwoChartsWithALineAndALegendEntryPerModel) {
    std::vector<PlotSweepPoint> points;
    const char* views[] = {"quarter", "half", "full"};
    for (const int model : {1, 5}) {
        for (const char* view : views) {
            for (const int faces : {2048, 16384, 65520}) {
                points.push_back({model, view, faces, size_t(faces) * 3, faces / 1000.0 * (model + 1)});
            }
        }
    }
    const std::string svg = sweep_plot_svg("sweep", points);
    // Per model a line against triangles, and against covered pixels one per sphere.
    EXPECT_EQ(count(svg, "<polyline"), 2 * (1 + 3));
    EXPECT_EQ(count(svg, ">1 Flat Shading</text>"), 1);
    EXPECT_EQ(count(svg, ">5 Texture Maping</text>"), 1);
    // Against triangles only the full view: 3 points per model; against covered pixels all 9.
    EXPECT_EQ(count(svg, "<circle"), 2 * (3 + 9));
    EXPECT_NE(svg.find(">triangles</text>"), std::string::npos);
    EXPECT_NE(svg.find(">covered pixels</text>"), std::string::npos);
}

TEST(BenchPlot, TextIsEscaped) {
    EXPECT_EQ(xml_escaped("a<b & \"c\" > 'd'"), "a&lt;b &amp; &quot;c&quot; &gt; &apos;d&apos;");
    const std::string svg = bar_plot_svg("heart & <friends>", {});
    EXPECT_NE(svg.find(">heart &amp; &lt;friends&gt;</text>"), std::string::npos);
    EXPECT_EQ(svg.find("<friends>"), std::string::npos);
}
