// Time of one search over a large directory file, for the three shapes of search users make:
// a code that rejects every line, a name found in some, and everything.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "SearchRun.h"

namespace {

// About 70 MB of lines in the directory's form; the file is made once per run.
const std::string& LargeFile() {
    static const std::string path = [] {
        std::string dir = "/tmp/mitsuketarou-bench-XXXXXX";
        if (!::mkdtemp(dir.data())) {
            std::abort();
        }
        const std::string file = dir + "/BankData.csv";
        std::ofstream out(file, std::ios::binary);
        const std::string names[] = {"\xD0\xBD\xDE\xCE", "\xD8\xBF\xC5",
                                     "\xBE\xDD\xC0-\xD0\xC5\xD0"};
        std::string line;
        for (long i = 0; out.tellp() < 70L * 1024 * 1024; ++i) {
            line = std::to_string(1000 + i % 9000) + "," + names[i % 3] + "\xB7\xDE\xDD\xBA\xB3," +
                   std::to_string(i % 1000) + "," + names[(i / 3) % 3] + "\xBC\xC3\xDD\r\n";
            out << line;
        }
        std::atexit([] {
            std::remove(path.c_str());
            ::rmdir(path.substr(0, path.rfind('/')).c_str());
        });
        return file;
    }();
    return path;
}

void Search(benchmark::State& state, std::string_view bankCode, std::string_view branchName) {
    const std::string& path = LargeFile();
    long rows = 0;
    for (auto _ : state) {
        rows = RunSearch(path, bankCode, "", "", branchName, [](int, const ResultRow& row) {
            benchmark::DoNotOptimize(row.bankCode.data());
        });
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.SetBytesProcessed(state.iterations() * 70L * 1024 * 1024);
}

void CodeFindsNothing(benchmark::State& state) {
    Search(state, "0000", "");
}
// ｾﾝﾀ stands in a third of the branch names.
void NameFindsSome(benchmark::State& state) {
    Search(state, "", "\xBE\xDD\xC0");
}
void Everything(benchmark::State& state) {
    Search(state, "", "");
}

BENCHMARK(CodeFindsNothing)->Unit(benchmark::kMillisecond);
BENCHMARK(NameFindsSome)->Unit(benchmark::kMillisecond);
BENCHMARK(Everything)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
