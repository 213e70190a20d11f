// bench_csv_parse: the bare parse of a CSV file by libcsv (fields and records counted, nothing
// converted or kept), the yardstick bench/run_bench.sh compares minihost's runs with.
//
//   bench_csv_parse FILE
#include <csv.h>

#include <cstdio>
#include <vector>

namespace {

struct Counts {
    long long fields = 0, records = 0;
};

void onField(void*, size_t, void* data) { ++static_cast<Counts*>(data)->fields; }
void onRecord(int, void* data) { ++static_cast<Counts*>(data)->records; }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_csv_parse FILE\n");
        return 2;
    }
    std::FILE* f = std::fopen(argv[1], "rb");
    if (f == nullptr) {
        std::perror(argv[1]);
        return 2;
    }
    csv_parser parser;
    if (csv_init(&parser, 0) != 0) return 2;
    Counts counts;
    std::vector<char> buffer(size_t{4} << 20);
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) {
        if (csv_parse(&parser, buffer.data(), n, onField, onRecord, &counts) != n) {
            std::fprintf(stderr, "%s: %s\n", argv[1], csv_strerror(csv_error(&parser)));
            return 1;
        }
    }
    csv_fini(&parser, onField, onRecord, &counts);
    csv_free(&parser);
    std::fclose(f);
    std::printf("%lld records, %lld fields\n", counts.records, counts.fields);
    return 0;
}
