#include "core/Search.h"

#include "base/InOrderRuns.h"
#include "core/GridFill.h"

#include <limits>

namespace vedaris {

std::optional<int> FindRow(const LineStore& lines, const std::vector<int>& order, const CellSearch& search,
                           int& searchStartRow, SearchDirection direction,
                           const std::function<void(qsizetype)>& progress)
{
    const int rows = int(order.size());
    std::optional<int> found;
    if (rows > 0) {
        const int origin = SearchOrigin(rows, searchStartRow, direction);
        std::vector<int> rankOf(order.size());
        InOrderRuns(rows, 65536, [&](int, qsizetype from, qsizetype to) {
            for (qsizetype row = from; row < to; ++row)
                rankOf[size_t(order[size_t(row)])] = SearchRank(int(row), rows, origin, direction);
        });
        // Every core looks through a run of records for the row the search
        // meets first; the runs' finds are taken together.
        constexpr int None = std::numeric_limits<int>::max();
        std::vector<int> runs(static_cast<size_t>(RunSlots()), None);
        int best = None;
        InOrderRuns(
            rows, 65536,
            [&](int slot, qsizetype from, qsizetype to) {
                int first = None;
                for (qsizetype record = from; record < to; ++record) {
                    const int rank = rankOf[size_t(record)];
                    // A row the search meets after the best found need not be looked at.
                    if (rank < first && search.Holds(lines[record]))
                        first = rank;
                }
                runs[size_t(slot)] = first;
            },
            [&](int slot, qsizetype, qsizetype to) {
                best = std::min(best, runs[size_t(slot)]);
                if (progress)
                    progress(to);
            });
        if (best != None)
            found = SearchRow(best, rows, origin, direction);
    }
    searchStartRow = found ? *found + 1 : 0;
    return found;
}

} // namespace vedaris
