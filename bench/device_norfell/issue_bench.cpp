// Issue throughput through the library: each MakeoutInvoice is one durable commit
// (SQLite WAL, synchronous=FULL) of the emulated fiscal memory.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "device/emulator/emulator.h"
#include "device/norfell/norfell.h"

namespace {

// Provisions an emulated device in a fresh folder under /var/tmp and returns that folder. If
// emu::Device::create fails it returns an empty string, which the benchmark treats as a skip.
std::string makeDevice() {
    char tmpl[] = "/var/tmp/norfell_bench_XXXXXX";
    std::string root = mkdtemp(tmpl);
    std::filesystem::create_directories(root + "/Data");
    emu::Provision p;
    p.taxpayerNameGbk = "Bench Co";
    p.taxpayerId = "91110108MA01BENCH1";
    p.items = {{1, "01010001", 300, "A", "A"}};
    p.rolls = {{"00000000144031900111", 1, 50000000}};
    p.singleLimit = p.monthLimit = 0;  // unlimited
    std::string err;
    if (!emu::Device::create(root + "/Data/taxbox.db", p, &err)) return {};
    return root;
}

void BM_MakeoutInvoice(benchmark::State& state) {
    std::string root = makeDevice();
    if (root.empty()) {
        state.SkipWithError("cannot provision");
        return;
    }
    // The library is pointed at the folder before connecting. Both the connection and one
    // DispenseInvoice must return 0 before any invoice is issued.
    NorfellConfigure(root.c_str());
    unsigned char roll[NORFELL_ROLL_SIZE];
    if (ConnectTaxEquipment(1, 0, 10) != 0 || DispenseInvoice(roll, 0, 30) != 0) {
        state.SkipWithError("cannot connect");
        return;
    }
    // The record is zeroed and built once, so every iteration issues this same record. Byte 202
    // holds the line count, which must fit in one byte (28 does), and each line fills a 32-byte
    // slot starting at offset 204.
    unsigned char rec[NORFELL_INVOICE_SIZE] = {0};
    std::memcpy(rec + 2, "customer", 8);
    rec[202] = static_cast<unsigned char>(state.range(0));
    for (int i = 0; i < state.range(0); ++i) {
        unsigned char* l = rec + 204 + i * 32;
        std::memcpy(l, "goods", 5);
        l[24] = 1;
        emu::putLE32(l + 28, 1250);
    }
    unsigned char res[NORFELL_RESULT_SIZE];
    for (auto _ : state) {
        if (MakeoutInvoice(rec, res, 0, 30) != 0) {
            state.SkipWithError("issue refused");
            break;
        }
        benchmark::DoNotOptimize(res);
    }
    // Counts one item per iteration, so the report shows invoices per second.
    state.SetItemsProcessed(state.iterations());
    DisconnectTaxEquipment();
    std::filesystem::remove_all(root);
}

}  // namespace

BENCHMARK(BM_MakeoutInvoice)->Arg(1)->Arg(28)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
