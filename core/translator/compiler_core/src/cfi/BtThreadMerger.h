#pragma once
// The thread merger: code shared by several frames is analysed once per
// entry, each entry a thread with its own calling convention and start
// address. The merger keeps the rows each thread's walk produces and merges
// them, address by address, into one table for the shared code.

#include "cfi/BtCallingConvention.h"
#include "cfi/BtRow.h"
#include "cfi/BtRowExporter.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <utility>

class BtThreadMerger {
public:
    BtThreadMerger() = default;
    BtThreadMerger(const BtThreadMerger&) = delete;
    BtThreadMerger& operator=(const BtThreadMerger&) = delete;

    // A new thread starting at the address with the convention's entry row;
    // the caller walks the thread's analyzer into the returned builder.
    BtTableBuilder& AddThread(const BtCallingConvention& convention, uint32_t start);
    // Ends every thread: its last row becomes its last snapshot.
    void Finish();
    // The merged table.
    void Emit(BtTableBuilder& builder);
    size_t ThreadCount() const { return threads_.size(); }

private:
    static constexpr uint32_t kLimit = 0xFFFFFFFFu;

    class Data : public BtTableBuilder {
    public:
        Data(const BtCallingConvention& convention, uint32_t start);
        void Advance(uint32_t delta) override { current += delta; }
        void SetValid(bool valid) override {
            Flush();
            row.SetValid(valid);
        }
        void SetCfa(CfiNameRef cfa, CfiNameRef resource, int32_t offset) override {
            Flush();
            row.SetCfa(cfa, resource, offset);
        }
        void SetCfaExpression(CfiNameRef cfa, const OgLocationExprRef& expression) override {
            Flush();
            row.SetCfaExpression(cfa, expression);
        }
        void SetUndefined(CfiNameRef resource) override {
            Flush();
            row.SetUndefined(resource);
        }
        void SetValue(CfiNameRef resource, const BtValue* value) override {
            Flush();
            row.SetValue(resource, value);
        }
        void SetConcat(CfiNameRef resource) override {
            Flush();
            row.SetConcat(resource);
        }
        // Keeps the row reached so far when the address moved on.
        void Flush();

        BtRowData row;
        uint32_t recorded;
        uint32_t current;
        std::deque<std::pair<uint32_t, BtRowData>> snapshots;
        const BtCallingConvention* convention;
    };

    static void Merge(BtRowData& merged, const BtRowData& row);
    static bool RowsDiffer(const BtRowData& a, const BtRowData& b);

    std::deque<std::unique_ptr<Data>> threads_;
};
