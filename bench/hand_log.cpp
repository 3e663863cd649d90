// Cost of writing one hand's record to hands.jsonl when it holds a thousand hands: the way it was
// (the file read, cut to its last 1,000 lines and rewritten at every append), and with the room of
// 100 lines and the line count kept by the writer, as the table writes it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/files.h"

namespace fh {
namespace {

void BM_AppendHandRecord(benchmark::State& state) {
    const bool kept = state.range(0) == 1;
    char folder[] = "/tmp/fh_bench_hands_XXXXXX";
    if (!::mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string path = std::string(folder) + "/hands.jsonl";
    const std::string record(2800, 'x');  // a hand's record is about 2.8 KB
    std::string full;
    for (int i = 0; i < 1000; ++i) full += record + "\n";
    WriteFileAtomic(path, full);
    std::optional<std::size_t> lines;
    for (auto _ : state) {
        const bool ok = kept ? AppendLineKeepingLast(path, record, 1000, 100, &lines)
                             : AppendLineKeepingLast(path, record, 1000);
        benchmark::DoNotOptimize(ok);
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_AppendHandRecord)->ArgName("kept_count")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace fh
