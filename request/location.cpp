// Location files, the Key: value text deep zoomers share, and the same text
// as vexa_render writes it into its images.
#include <mpfr.h>

#include <algorithm>

#include "request/request.h"
#include "plane/decimal.h"
#include "request/values.h"

namespace {

struct KnownKey {
    const char* name;
    std::string ViewSettings::*field;
    ValueKind kind;
};

// Keys match case-sensitively and whole: "re" or "RE" is no known key and lands in ignoredKeys.
const KnownKey knownKeys[] = {
    {"Re", &ViewSettings::re, ValueDecimal},
    {"Im", &ViewSettings::im, ValueDecimal},
    {"Zoom", &ViewSettings::zoom, ValuePositiveDecimal},
    {"Radius", &ViewSettings::radius, ValuePositiveDecimal},
    {"Iterations", &ViewSettings::limit, ValueLimit},
    {"Size", &ViewSettings::size, ValueSize},
    {"Mode", &ViewSettings::mode, ValueMode},
    {"Engine", &ViewSettings::engine, ValueEngine},
};

std::string trimmed(const std::string& text)
{
    // The carriage return is trimmed too, so files with CRLF line ends read like those with LF.
    const char* blanks = " \t\r";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// A line as an error shows it: printable, and short.
std::string shown(const std::string& line)
{
    std::string out;
    // Only the first 40 bytes are shown; each byte outside printable ASCII, every byte of a UTF-8
    // letter among them, becomes '?'.
    for (char c : line.substr(0, 40))
        out += c >= 32 && c < 127 ? c : '?';
    return line.size() > 40 ? out + "..." : out;
}

// One Key: value line into the location; false with the error.
bool readLine(const std::string& raw, const std::string& where, Location* location, std::string* error)
{
    const std::string line = trimmed(raw);
    const size_t colon = line.find(':');
    // Splits at the first colon, so a value may hold colons; a line without one gets an empty key
    // and the error.
    const std::string key = colon == std::string::npos ? "" : trimmed(line.substr(0, colon));
    if (key.empty() || key.find_first_of(" \t") != std::string::npos) {
        *error = where + ": not a 'Key: value' line: '" + shown(line) + "'";
        return false;
    }
    const std::string value = trimmed(line.substr(colon + 1));
    for (const KnownKey& k : knownKeys) {
        if (key != k.name)
            continue;
        std::string& field = location->view.*k.field;
        // A known key given twice is an error, even with the same value, as the field is then no
        // longer empty.
        if (!field.empty()) {
            *error = where + ": " + key + " given a second time";
            return false;
        }
        if (const char* fault = valueFault(k.kind, value)) {
            *error = where + ": " + key + " '" + shown(value) + "' is not " + fault;
            return false;
        }
        field = value;
        return true;
    }
    // Unknown keys never fail; each is kept once, in the order first met.
    if (std::find(location->ignoredKeys.begin(), location->ignoredKeys.end(), key) == location->ignoredKeys.end())
        location->ignoredKeys.push_back(key);
    return true;
}

// 2/radius to 20 significant digits.
std::string zoomOfRadius(const std::string& radius)
{
    mpq_t q;
    mpq_init(q);
    // For "0.5": q is 1/2, inverted to 2, doubled to 4, printed "4".
    parseDecimal(radius, q);
    mpq_inv(q, q);
    mpz_mul_ui(mpq_numref(q), mpq_numref(q), 2);
    mpq_canonicalize(q);
    mpfr_t zoom;
    // 96 bits hold about 28 decimal digits, more than the 20 printed, so printing is the step that
    // rounds.
    mpfr_init2(zoom, 96);
    mpfr_set_q(zoom, q, MPFR_RNDN);
    char* text = nullptr;
    std::string out;
    if (mpfr_asprintf(&text, "%.20Rg", zoom) >= 0) {
        out = text;
        mpfr_free_str(text);
    }
    mpfr_clear(zoom);
    mpq_clear(q);
    return out;
}

}  // namespace

bool parseLocationText(const std::string& text, const std::string& name, Location* location,
                       std::string* error)
{
    *location = Location();
    location->name = name;
    // Three bytes at the start are skipped where present; they never count as a line.
    size_t at = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;  // a byte-order mark some editors write
    // Blank lines are counted too, so the number in an error is the line an editor shows.
    for (int number = 1; at < text.size(); ++number) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        // A text ending in a newline stops here, with no empty last line read.
        at = end + 1;
        if (trimmed(line).empty())
            continue;
        if (!readLine(line, name + ", line " + std::to_string(number), location, error))
            return false;
    }
    return true;
}

std::string locationText(const RenderRequest& request)
{
    std::string text = "Re: " + request.re + "\nIm: " + request.im + "\n";
    if (request.scaleIsZoom) {
        text += "Zoom: " + request.scale + "\n";
    } else {
        // Exact as Radius; as Zoom, for programs that read only that, to 20 digits.
        text += "Radius: " + request.scale + "\nZoom: " + zoomOfRadius(request.scale) + "\n";
    }
    text += "Iterations: " + std::to_string(request.limit) + "\n";
    text += "Size: " + std::to_string(request.width) + "x" + std::to_string(request.height) + "\n";
    text += std::string("Mode: ") + modeName(request.mode) + "\n";
    // The double engine writes no Engine line.
    if (request.engine == EngineDeep)
        text += "Engine: deep\n";
    // Program is no known key, so reading this text back lists it under ignoredKeys.
    text += "Program: vexa_render " VEXA_RELEASE "\n";
    return text;
}
