// The command line of vexa_render: every option checked before any work,
// the first fault named in one line.
#include <cctype>
#include <cstring>

#include "request/request.h"
#include "request/values.h"

namespace {

// An option that takes a value, where the value goes, and what it must be.
struct ValueOption {
    // The option's spelling exactly as typed, matched whole; "--re" and "--re=..." both find it,
    // "-re" does not.
    const char* name;
    std::string CommandLine::*field;  // or null for a view setting
    // Used only when field is null; takeValue picks one of the two by that test.
    std::string ViewSettings::*viewField;
    // Chooses the check in takeValue: FileName gets its own checks there, every other kind goes to
    // valueFault.
    int kind;  // a ValueKind, or -1 for a file name
};

constexpr int FileName = -1;

// "-o" and "--output" fill the same field; an option given twice is checked each time and keeps
// its last value.
const ValueOption valueOptions[] = {
    {"--re", nullptr, &ViewSettings::re, ValueDecimal},
    {"--im", nullptr, &ViewSettings::im, ValueDecimal},
    {"--radius", nullptr, &ViewSettings::radius, ValuePositiveDecimal},
    {"--zoom", nullptr, &ViewSettings::zoom, ValuePositiveDecimal},
    {"--size", nullptr, &ViewSettings::size, ValueSize},
    {"--limit", nullptr, &ViewSettings::limit, ValueLimit},
    {"--mode", nullptr, &ViewSettings::mode, ValueMode},
    {"--engine", nullptr, &ViewSettings::engine, ValueEngine},
    {"--threads", &CommandLine::threads, nullptr, ValueThreads},
    {"--rotate", &CommandLine::rotate, nullptr, ValueRotation},
    {"--location", &CommandLine::location, nullptr, FileName},
    {"-o", &CommandLine::output, nullptr, FileName},
    {"--output", &CommandLine::output, nullptr, FileName},
};

struct FlagOption {
    const char* name;
    bool CommandLine::*field;
};

// Several spellings may set one bool, such as -q and --quiet; a flag takes no value, so
// "--quiet=1" is reported as unknown.
const FlagOption flagOptions[] = {
    {"--quiet", &CommandLine::quiet},     {"-q", &CommandLine::quiet},
    {"--progress", &CommandLine::progress}, {"--verbose", &CommandLine::verbose},
    {"-v", &CommandLine::verbose},        {"--stats", &CommandLine::stats},
    {"--no-bla", &CommandLine::noBla},
    {"--help", &CommandLine::help},       {"-h", &CommandLine::help},
    {"--version", &CommandLine::version},
};

const ValueOption* findValueOption(const std::string& name)
{
    for (const ValueOption& o : valueOptions)
        if (name == o.name)
            return &o;
    return nullptr;
}

// Compares case-blind against `end`, which must itself be lowercase: "out.PNG" ends with ".png",
// but nothing matches ".PNG".
bool endsWith(const std::string& text, const char* end)
{
    const size_t n = strlen(end);
    if (text.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (tolower((unsigned char)text[text.size() - n + i]) != end[i])
            return false;
    return true;
}

const char* describe(int kind)
{
    switch (kind) {
    case ValueDecimal: return "a decimal number, such as -0.75";
    case ValuePositiveDecimal: return "a decimal number above 0";
    case ValueSize: return "a size WxH, such as 1920x1080";
    case ValueLimit: return "a whole number from 1 to 2147483647";
    case ValueMode: return "c, x87 or sse";
    case ValueEngine: return "double or deep";
    case ValueThreads: return "a whole number from 1 to 1024";
    case ValueRotation: return "a whole number";
    // FileName and any other unlisted kind land here.
    default: return "a file name";
    }
}

// Checks one option's value and stores it.
bool takeValue(const ValueOption& option, const std::string& value, CommandLine* line, std::string* error)
{
    const char* fault = nullptr;
    // Any non-empty name is accepted for --location; only the output must end in .png or .npy.
    if (option.kind == FileName) {
        if (value.empty())
            fault = "a file name";
        else if (option.field == &CommandLine::output && !endsWith(value, ".png") && !endsWith(value, ".npy"))
            fault = "a file name ending in .png (an image) or .npy (the counts)";
    } else {
        fault = valueFault((ValueKind)option.kind, value);
    }
    if (fault) {
        *error = std::string(option.name) + ": '" + value + "' is not " + fault;
        return false;
    }
    // View settings go into line->view, so that a location file can supply the same fields under
    // its keys.
    if (option.field)
        line->*option.field = value;
    else
        line->view.*option.viewField = value;
    return true;
}

}  // namespace

bool parseArguments(int argc, const char* const* argv, CommandLine* line, std::string* error)
{
    *line = CommandLine();
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i], value;
        const size_t equals = arg.find('=');
        // Only "--" options split at '=': "--re=-0.75" gives arg "--re" and value "-0.75", while
        // "-o=a.png" stays whole and is reported unknown. "--re=" gives an empty value, which its
        // check then rejects.
        const bool joined = arg.rfind("--", 0) == 0 && equals != std::string::npos;
        if (joined) {  // --name=value
            value = arg.substr(equals + 1);
            arg = arg.substr(0, equals);
        }
        bool flag = false;
        for (const FlagOption& f : flagOptions)
            if (arg == f.name && !joined) {
                line->*f.field = true;
                flag = true;
            }
        if (flag)
            continue;
        const ValueOption* option = findValueOption(arg);
        // The error quotes argv[i] as typed, "=value" included.
        if (!option) {
            *error = "unknown option '" + std::string(argv[i]) + "' (vexa_render --help lists them)";
            return false;
        }
        if (!joined) {
            if (i + 1 >= argc) {
                *error = arg + " takes " + describe(option->kind) + "; none given";
                return false;
            }
            // The next argument is taken whatever it looks like, so "--re -0.75" reads -0.75 and
            // not an option.
            value = argv[++i];
        }
        if (!takeValue(*option, value, line, error))
            return false;
    }
    // Checked after the loop, so these pairs conflict in either order.
    if (!line->view.radius.empty() && !line->view.zoom.empty()) {
        *error = "--radius and --zoom both given: give one (a zoom Z is a radius of 2/Z)";
        return false;
    }
    if (line->quiet && line->progress) {
        *error = "--quiet and --progress both given: give one";
        return false;
    }
    return true;
}
