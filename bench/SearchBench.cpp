// Time and memory of one search, on the shipped directory and on that directory repeated 100
// times (made when the benchmark starts), for the searches users make: a selective branch name, an
// exact bank code, a name that matches nothing, and every row. Also the worst case of the substring
// search: a 40,000-byte name against a 50 MB name field.
//
// MITSUKETAROU_BENCH_DATA names another directory file to start from.

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "search/Matching.h"
#include "search/SearchRun.h"

namespace {

std::string ShippedPath() {
    const char* path = std::getenv("MITSUKETAROU_BENCH_DATA");
    return path ? path : MITSUKETAROU_SHIPPED_DATA;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    return {std::istreambuf_iterator<char>(in), {}};
}

// A scratch folder for the files made here, removed at exit.
const std::filesystem::path& ScratchDir() {
    static const std::filesystem::path dir = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "mitsuketarou-bench-XXXXXX");
        if (!::mkdtemp(pattern.data())) {
            throw std::runtime_error("mkdtemp failed");
        }
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(ScratchDir(), ignored);
        });
        return std::filesystem::path(pattern);
    }();
    return dir;
}

// The shipped directory 100 times over, each copy ending in a line end.
const std::string& Times100Path() {
    static const std::string path = [] {
        std::string copy = ReadFile(ShippedPath());
        if (const auto ctrlZ = copy.find('\x1A'); ctrlZ != std::string::npos) {
            copy.resize(ctrlZ);
        }
        if (!copy.empty() && copy.back() != '\n' && copy.back() != '\r') {
            copy += "\r\n";
        }
        const std::string file = (ScratchDir() / "BankData100.csv").string();
        std::ofstream out(file, std::ios::binary);
        for (int i = 0; i < 100; ++i) {
            out.write(copy.data(), static_cast<std::streamsize>(copy.size()));
        }
        return file;
    }();
    return path;
}

// One line whose branch name is 50 MB of ｱ, searched for 39,999 ｱ and an ｲ: every position of
// the field starts a near miss, which a naive search pays 40,000 comparisons for.
constexpr std::size_t LongFieldSize = 50'000'000;
constexpr std::size_t LongConditionSize = 40'000;

const std::string& LongLinePath() {
    static const std::string path = [] {
        const std::string file = (ScratchDir() / "LongLine.csv").string();
        std::ofstream out(file, std::ios::binary);
        out << "1,\xB1,1,";
        const std::string chunk(1'000'000, '\xB1');
        for (std::size_t written = 0; written < LongFieldSize; written += chunk.size()) {
            out << chunk;
        }
        out << "\r\n";
        return file;
    }();
    return path;
}

std::string LongCondition() {
    return std::string(LongConditionSize - 1, '\xB1') + "\xB2";
}

double PeakRssMegabytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

using Query = SearchConditions;

void Search(benchmark::State& state, const std::string& path, const Query& query) {
    const auto bytes = static_cast<std::int64_t>(std::filesystem::file_size(path));
    int rows = 0;
    for (auto _ : state) {
        rows = RunSearch(path, query, [](int, const ResultRow& row) {
            benchmark::DoNotOptimize(row.bankCode.data());
        });
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["rows"] = rows;
    state.counters["rows_per_second"] =
        benchmark::Counter(static_cast<double>(rows) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    state.counters["peak_rss_MB"] = PeakRssMegabytes();
}

// ｼﾝｼﾞﾕｸ (Shinjuku), a branch name found in a few rows.
const Query Selective{"", "", "", "\xBC\xDD\xBC\xDE\xD5\xB8"};
const Query ExactBankCode{"0005", "", "", ""};
// ﾅｲﾅｲﾅｲ, in no row.
const Query NoMatch{"", "", "", "\xC5\xB2\xC5\xB2\xC5\xB2"};
const Query EveryRow{"", "", "", ""};
// 霞ヶ関 as written, and ｶｽﾐｶﾞｾｷ, which finds the same branches by their kana.
const Query Written{"", "", "", "\x89\xE0\x83\x96\x8A\xD6"};
const Query WrittenAsKana{"", "", "", "\xB6\xBD\xD0\xB6\xDE\xBE\xB7"};

void Register() {
    const struct {
        const char* name;
        const Query* query;
    } queries[] = {{"Selective", &Selective}, {"ExactBankCode", &ExactBankCode},
                   {"NoMatch", &NoMatch},     {"EveryRow", &EveryRow},
                   {"Written", &Written},     {"WrittenAsKana", &WrittenAsKana}};
    const struct {
        const char* name;
        std::string (*path)();
    } files[] = {{"Shipped", [] { return ShippedPath(); }},
                 {"Times100", [] { return Times100Path(); }}};
    for (const auto& file : files) {
        for (const auto& query : queries) {
            const std::string name = std::string(file.name) + "/" + query.name;
            benchmark::RegisterBenchmark(name.c_str(),
                                         [file, query](benchmark::State& state) {
                                             Search(state, file.path(), *query.query);
                                         })
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.5);
        }
    }
    // The worst case runs once: a quadratic search would take minutes.
    benchmark::RegisterBenchmark("LongCondition",
                                 [](benchmark::State& state) {
                                     Search(state, LongLinePath(), {"", "", "", LongCondition()});
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    Register();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
