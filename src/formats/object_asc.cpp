#include "formats/object_asc.h"

#include <cmath>
#include <string_view>

#include "formats/file_write.h"
#include "formats/object_reader.h"
#include "mesh/mesh.h"

namespace {

constexpr uint32_t MAX_MESH_RECORDS = 65535;

bool is_digit(uint8_t c) {
    return c >= '0' && c <= '9';
}

bool starts_number(uint8_t c) {
    return c == '-' || c == '.' || is_digit(c);
}

// A scan position over the text. Any position at or past size means a search
// has reached the end; nothing is read there.
struct Scanner {
    const uint8_t* text;
    size_t size;
    size_t p;
};

// Moves p to the first occurrence of keyword at or after p.
bool find(Scanner& s, std::string_view keyword) {
    if (s.p >= s.size) return false;
    const std::string_view text(reinterpret_cast<const char*>(s.text), s.size);
    const size_t hit = text.find(keyword, s.p);
    s.p = hit == std::string_view::npos ? s.size : hit;
    return hit != std::string_view::npos;
}

// Advances p by one, then further until the byte at p satisfies accept.
template <typename Accept>
bool advance_until(Scanner& s, Accept accept) {
    if (s.p >= s.size) return false;
    ++s.p;
    while (s.p < s.size && !accept(s.text[s.p])) ++s.p;
    return s.p < s.size;
}

bool skip_to_digit(Scanner& s) {
    return advance_until(s, is_digit);
}

size_t digit_run_end(const Scanner& s) {
    size_t q = s.p;
    while (q < s.size && is_digit(s.text[q])) ++q;
    return q;
}

struct AscHeader {
    uint32_t vertex_count;
    uint32_t face_count;
    size_t after_counts;  // the byte after the face count's last digit
};

bool read_header(const uint8_t* text, size_t size, AscHeader& header) {
    Scanner s = {text, size, 0};
    if (!find(s, "Vertices")) return false;
    s.p += 7;  // the search for the digit starts from the keyword's last letter
    if (!skip_to_digit(s)) return false;
    header.vertex_count = parse_decimal_count(text, size, s.p);
    s.p = digit_run_end(s);
    if (!find(s, "Face")) return false;
    s.p += 3;
    if (!skip_to_digit(s)) return false;
    header.face_count = parse_decimal_count(text, size, s.p);
    header.after_counts = digit_run_end(s);
    return true;
}

// The vertex and face lists behind the header. Returns true when all entries
// were found and no index reached index_limit. With store set, each complete
// entry goes to VertexPosition / FaceIndices as soon as it is read.
bool scan_entries(const uint8_t* text, size_t size, const AscHeader& header, uint32_t vertex_entries,
                  uint32_t face_entries, bool store) {
    Scanner s = {text, size, header.after_counts};
    if (!find(s, "Vert")) return false;  // the "Vertex list" line
    ++s.p;
    for (uint32_t i = 0; i < vertex_entries; ++i) {
        ++s.p;
        if (!find(s, "Vert")) return false;
        float xyz[3];
        for (int k = 0; k < 3; ++k) {
            const uint8_t letter = static_cast<uint8_t>("XYZ"[k]);
            if (!advance_until(s, [letter](uint8_t c) { return c == letter; })) return false;
            if (!advance_until(s, starts_number)) return false;
            // p stays on the number's first character, so the search for the
            // next letter starts inside the number.
            xyz[k] = parse_decimal_coordinate(text, size, s.p);
        }
        if (store) VertexPosition[i] = {xyz[0], xyz[1], xyz[2]};
    }
    ++s.p;
    if (!find(s, "Face")) return false;  // the "Face list" line
    for (uint32_t j = 0; j < face_entries; ++j) {
        ++s.p;
        if (!find(s, "Face")) return false;
        if (!skip_to_digit(s)) return false;
        s.p = digit_run_end(s);  // the face number is not used
        uint32_t corner[3];
        for (int k = 0; k < 3; ++k) {
            if (!skip_to_digit(s)) return false;
            corner[k] = parse_decimal_count(text, size, s.p);
            if (corner[k] >= header.vertex_count) return false;
            // Two bytes behind the last digit: the character right behind an
            // index is never examined.
            s.p = digit_run_end(s) + 1;
        }
        if (store) {
            FaceIndices[j] = {static_cast<uint16_t>(corner[0]), static_cast<uint16_t>(corner[1]),
                              static_cast<uint16_t>(corner[2])};
        }
    }
    return true;
}

void append(std::string& text, std::string_view piece) {
    text.append(piece);
}

}  // namespace

uint32_t parse_decimal_count(const uint8_t* text, size_t size, size_t position) {
    uint32_t value = 0;
    for (size_t p = position; p < size && is_digit(text[p]); ++p) {
        const uint32_t d = text[p] - '0';
        value = value > (UINT32_MAX - d) / 10 ? UINT32_MAX : value * 10 + d;
    }
    return value;
}

float parse_decimal_coordinate(const uint8_t* text, size_t size, size_t position) {
    size_t p = position;
    bool negative = false;
    if (p < size && text[p] == '-') {
        negative = true;
        ++p;
    }
    long double integer = 0;
    for (; p < size && is_digit(text[p]); ++p) integer = 10 * integer + (text[p] - '0');
    long double fraction = 0;
    if (p < size && text[p] == '.') {
        ++p;
        long double power = 1;
        for (int k = 1; k <= 7 && p < size && is_digit(text[p]); ++k, ++p) {
            power *= 10;
            fraction = fraction + (text[p] - '0') / power;
        }
    }
    const long double value = integer + fraction;
    return static_cast<float>(negative ? -value : value);
}

bool count_asc_object(const uint8_t* image, size_t size) {
    if (!image) return false;
    AscHeader header;
    if (!read_header(image, size, header)) return false;
    // The header's counts saturate at UINT32_MAX rather than wrap.
    if (header.vertex_count > MAX_MESH_RECORDS || header.face_count > MAX_MESH_RECORDS) {
        refuse_as_too_large(header.vertex_count, header.face_count);
        return false;
    }
    if (header.face_count == 0 || header.vertex_count < 2) return false;
    // Scanning every entry now rejects a text whose lists are cut short or
    // whose indices point past the vertices, before any array is allocated.
    if (!scan_entries(image, size, header, header.vertex_count, header.face_count, false)) return false;
    Mesh.vertex_count = static_cast<uint16_t>(header.vertex_count);
    Mesh.face_count = static_cast<uint16_t>(header.face_count);
    return true;
}

void load_asc_object(const uint8_t* image, size_t size) {
    if (!image || !VertexPosition || !FaceIndices) return;
    AscHeader header;
    if (!read_header(image, size, header)) return;
    // The arrays hold the counts the count pass set; never more entries.
    const uint32_t vertices = header.vertex_count < Mesh.vertex_count ? header.vertex_count : Mesh.vertex_count;
    const uint32_t faces = header.face_count < Mesh.face_count ? header.face_count : Mesh.face_count;
    header.vertex_count = vertices;
    scan_entries(image, size, header, vertices, faces, true);
}

void format_decimal_integer(std::string& text, uint32_t value) {
    char digits[10];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value);
    while (n) text.push_back(digits[--n]);
}

void format_decimal_coordinate(std::string& text, float value) {
    // A NaN has no sign worth writing, whatever its sign bit (0/0 sets it).
    if (std::signbit(value) && !std::isnan(value)) {
        if (!text.empty() && text.back() == ' ') {
            text.back() = '-';
        } else {
            text.push_back('-');
        }
    }
    // Extended precision holds a float's magnitude and each step below
    // exactly, so the digits are the stored value's, truncated.
    long double magnitude = std::isnan(value) ? 0.0L : std::fabs(static_cast<long double>(value));
    uint32_t integer = 2147483647;
    long double fraction = 0;
    if (magnitude < 2147483648.0L) {
        integer = static_cast<uint32_t>(magnitude);
        fraction = magnitude - integer;
    }
    format_decimal_integer(text, integer);
    text.push_back('.');
    for (int k = 0; k < 6; ++k) {
        fraction = 10 * fraction;
        const int digit = static_cast<int>(fraction);
        fraction = fraction - digit;
        text.push_back(static_cast<char>('0' + digit));
        if (fraction == 0) break;
    }
}

void build_asc_text(std::string& text) {
    const uint32_t v = Mesh.vertex_count, f = Mesh.face_count;
    text.clear();
    // Large enough for every Mesh on screen, so the text is one allocation.
    text.reserve(64 * size_t(v) + 96 * size_t(f) + 65536);
    append(text, "Ambient light color: Red=0.3 Green=0.3 Blue=0.3\r\n");
    append(text, "Named Object: \"Object01\"\r\n");
    append(text, "Tri-mesh, Vertices:  ");
    format_decimal_integer(text, v);
    append(text, " Faces:  ");
    format_decimal_integer(text, f);
    append(text, " \r\nVertex list: \r\n");
    for (uint32_t i = 0; i < v && TransformedPosition; ++i) {
        const Vec3& q = TransformedPosition[i];
        append(text, "Vertex  ");
        format_decimal_integer(text, i);
        append(text, ":  X:  ");
        format_decimal_coordinate(text, q.x);
        append(text, " Y:  ");
        format_decimal_coordinate(text, q.y);
        append(text, " Z:  ");
        format_decimal_coordinate(text, q.z);
        append(text, "\r\n");
    }
    append(text, "Face list: \r\n");
    for (uint32_t j = 0; j < f && FaceIndices; ++j) {
        const Face& face = FaceIndices[j];
        append(text, "Face ");
        format_decimal_integer(text, j);
        append(text, ":    A: ");
        format_decimal_integer(text, face.a);
        append(text, "  B:  ");
        format_decimal_integer(text, face.b);
        append(text, " C: ");
        format_decimal_integer(text, face.c);
        append(text, "  AB:1 BC:1 CA:1  \r\n");
        append(text, "Material:\"r0g0b255a255\"\r\n");
    }
}

bool write_asc_file(const char* path) {
    if ((Mesh.vertex_count && !TransformedPosition) || (Mesh.face_count && !FaceIndices)) {
        return refuse_file_write("no object to write");
    }
    std::string text;
    build_asc_text(text);
    return write_file_replacing(path, text.data(), text.size());
}
