// bench_csv_parse: the bare parse of a CSV file by libcsv, the yardstick bench/run_bench.sh
// compares minihost's runs with. Without --convert fields and records are only counted; with it
// every field is also converted to a double (std::from_chars) and kept in its column, which is
// the least a program that plots the numbers must do.
//
//   bench_csv_parse [--convert] FILE
#include <csv.h>

#include <charconv>
#include <cstdio>
#include <limits>
#include <string_view>
#include <vector>

namespace {

struct Counts {
    long long fields = 0, records = 0;
    bool convert = false;
    size_t column = 0;
    std::vector<std::vector<double>> columns;
};

void onField(void* text, size_t length, void* data) {
    auto* c = static_cast<Counts*>(data);
    ++c->fields;
    if (!c->convert) return;
    if (c->columns.size() <= c->column) c->columns.resize(c->column + 1);
    double value = std::numeric_limits<double>::quiet_NaN();
    const char* begin = static_cast<const char*>(text);
    std::from_chars(begin, begin + length, value);
    c->columns[c->column++].push_back(value);
}
void onRecord(int, void* data) {
    auto* c = static_cast<Counts*>(data);
    ++c->records;
    c->column = 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool convert = argc == 3 && std::string_view(argv[1]) == "--convert";
    if (argc != 2 && !convert) {
        std::fprintf(stderr, "usage: bench_csv_parse [--convert] FILE\n");
        return 2;
    }
    const char* path = argv[argc - 1];
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr) {
        std::perror(path);
        return 2;
    }
    csv_parser parser;
    if (csv_init(&parser, 0) != 0) return 2;
    Counts counts;
    counts.convert = convert;
    std::vector<char> buffer(size_t{4} << 20);
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) {
        if (csv_parse(&parser, buffer.data(), n, onField, onRecord, &counts) != n) {
            std::fprintf(stderr, "%s: %s\n", path, csv_strerror(csv_error(&parser)));
            return 1;
        }
    }
    csv_fini(&parser, onField, onRecord, &counts);
    csv_free(&parser);
    std::fclose(f);
    std::printf("%lld records, %lld fields\n", counts.records, counts.fields);
    return 0;
}
