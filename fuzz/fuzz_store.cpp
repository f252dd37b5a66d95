// The store of a document's lines under any run of adds, inserts, replaces,
// removals, copies and compactions, checked after every step against a plain
// list of lines: the store, and each copy made on the way, holds the lines
// its list holds; a view taken earlier still reads what it read while it is
// promised to; and the runs a save writes as they lie in the read block are
// the lines they stand for, each followed by CR LF.
#include "base/LineStore.h"
#include "base/TextFile.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using vedaris::LineStore;
using Lines = std::vector<QByteArray>;

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "store: %s\n", what);
    std::abort();
}

void Check(bool holds, const char* what)
{
    if (!holds)
        Fail(what);
}

// The line ends as the readers have them, one byte at a time: LF, CR LF and
// a lone CR each end a line, and a last line may have no end.
Lines SplitPlainly(const QByteArray& bytes)
{
    Lines lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r' && bytes[i] != '\n')
            continue;
        lines.push_back(bytes.mid(start, i - start));
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < bytes.size())
        lines.push_back(bytes.mid(start));
    return lines;
}

void CheckSame(const LineStore& store, const Lines& lines, const char* what)
{
    Check(store.size() == qsizetype(lines.size()), what);
    qsizetype bytes = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        Check(store[qsizetype(i)] == QByteArrayView(lines[i]), what);
        bytes += lines[i].size();
    }
    Check(store.LineBytes() == bytes, "the bytes of the lines are miscounted");
    Check(store.HeldBytes() >= bytes, "the store holds fewer bytes than its lines");
}

// What a save writes of the store: runs as they lie, the rest line by line.
void CheckRuns(const LineStore& store, const Lines& lines, qsizetype longest)
{
    const qsizetype n = store.size();
    for (qsizetype i = 0; i < n;) {
        const qsizetype to = std::min(n, i + longest);
        const qsizetype run = store.RunInBlock(i, to, "\r\n");
        Check(run >= i && run <= to, "a run ends outside what was asked");
        if (run == i) {
            ++i;
            continue;
        }
        QByteArray expected;
        for (qsizetype k = i; k < run; ++k)
            expected += lines[size_t(k)] + "\r\n";
        const char* first = store[i].data();
        const QByteArrayView written(first, store[run - 1].data() + store[run - 1].size() + 2 - first);
        Check(written == QByteArrayView(expected), "a run as it lies is not its lines");
        i = run;
    }
}

struct Copy {
    LineStore Store;
    Lines Of;
    int MadeAt;
};

// A view of a line, with the bytes it read, and who keeps it valid: the
// store until its next compaction, or a copy as long as it lives.
struct View {
    QByteArrayView Line;
    QByteArray Was;
    int TakenAt;
    int Owner; // -1 the store, else the copy's place
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    // A file as read: its lines are views into it, as the document reader makes them.
    const std::string text = in.ConsumeRandomLengthString(8192);
    const QByteArray file(text.data(), qsizetype(text.size()));
    LineStore store{QByteArray(file)};
    Lines lines;
    vedaris::ForEachLine(store.Block(), [&](qsizetype offset, qsizetype length) {
        store.AppendOfBlock(offset, length);
        lines.push_back(file.mid(offset, length));
    });
    Check(lines == SplitPlainly(file), "the lines are not ended as they should be");
    CheckSame(store, lines, "the read store differs from its lines");
    // A file of whole CR LF lines, none empty, is written back in one run.
    QByteArray joined;
    bool noneEmpty = true;
    for (const QByteArray& line : lines) {
        joined += line + "\r\n";
        noneEmpty = noneEmpty && !line.isEmpty();
    }
    if (noneEmpty && joined == file)
        Check(store.RunInBlock(0, store.size(), "\r\n") == store.size(), "a file as read is not one run");

    std::vector<Copy> copies;
    std::vector<View> views;
    // The views of the store live on through copies made after them, when it
    // gives its blocks up (a compaction, an emptying).
    const auto storeGivesUp = [&] {
        for (View& v : views) {
            if (v.Owner != -1)
                continue;
            for (size_t c = 0; c < copies.size(); ++c)
                if (copies[c].MadeAt > v.TakenAt)
                    v.Owner = int(c);
        }
        std::erase_if(views, [](const View& v) { return v.Owner == -1; });
    };
    int longLines = 0;
    const auto lineOf = [&](size_t length) {
        const std::string bytes = in.ConsumeBytesAsString(length);
        return QByteArray(bytes.data(), qsizetype(bytes.size()));
    };
    for (int step = 0; step < 512 && in.remaining_bytes() > 0; ++step) {
        const qsizetype n = store.size();
        const auto place = [&](qsizetype count) { return count > 0 ? in.ConsumeIntegralInRange<qsizetype>(0, count - 1) : 0; };
        switch (in.ConsumeIntegralInRange(0, 9)) {
        case 0: { // appended, a new text or a line of the store itself
            if (n > 0 && in.ConsumeBool()) {
                const qsizetype from = place(n);
                store.append(store[from]);
                lines.push_back(lines[size_t(from)]);
            } else {
                const QByteArray line = lineOf(in.ConsumeIntegralInRange<size_t>(0, 80));
                store.append(line);
                lines.push_back(line);
            }
            break;
        }
        case 1: { // inserted anywhere
            const qsizetype at = in.ConsumeIntegralInRange<qsizetype>(0, n);
            const QByteArray line = lineOf(in.ConsumeIntegralInRange<size_t>(0, 80));
            store.insert(at, line);
            lines.insert(lines.begin() + at, line);
            break;
        }
        case 2: { // replaced, by a new text or another line of the store
            if (n == 0)
                break;
            const qsizetype at = place(n);
            if (in.ConsumeBool()) {
                const qsizetype from = place(n);
                store.replace(at, store[from]);
                lines[size_t(at)] = lines[size_t(from)];
            } else {
                // Now and then a line longer than a block's room.
                const bool longLine = in.ConsumeBool() && longLines < 3;
                const QByteArray line =
                    longLine ? QByteArray((1 << 20) + 7, 'r') : lineOf(in.ConsumeIntegralInRange<size_t>(0, 80));
                longLines += longLine;
                store.replace(at, line);
                lines[size_t(at)] = line;
            }
            break;
        }
        case 3: // removed
            if (n > 0) {
                const qsizetype at = place(n);
                store.removeAt(at);
                lines.erase(lines.begin() + at);
            }
            break;
        case 4: { // copied, the fifth copy in the place of the oldest
            Copy copy{store, lines, step};
            if (copies.size() < 4) {
                copies.push_back(std::move(copy));
            } else {
                const int gone = int(place(4));
                std::erase_if(views, [&](const View& v) { return v.Owner == gone; });
                copies[size_t(gone)] = std::move(copy);
            }
            break;
        }
        case 5:
            store.Compact();
            storeGivesUp();
            break;
        case 6: // a view taken, of the store or of a copy
            if (views.size() < 32) {
                const int owner = copies.empty() || in.ConsumeBool() ? -1 : int(place(qsizetype(copies.size())));
                const LineStore& of = owner < 0 ? store : copies[size_t(owner)].Store;
                if (!of.isEmpty()) {
                    const QByteArrayView line = of[place(of.size())];
                    views.push_back({line, line.toByteArray(), step, owner});
                }
            }
            break;
        case 7: // a copy changed on its own
            if (!copies.empty()) {
                Copy& c = copies[size_t(place(qsizetype(copies.size())))];
                const QByteArray line = lineOf(in.ConsumeIntegralInRange<size_t>(0, 40));
                if (!c.Of.empty() && in.ConsumeBool()) {
                    const qsizetype at = place(c.Store.size());
                    c.Store.replace(at, line);
                    c.Of[size_t(at)] = line;
                } else {
                    c.Store.append(line);
                    c.Of.push_back(line);
                }
            }
            break;
        case 8:
            store.clear();
            lines.clear();
            storeGivesUp();
            break;
        case 9:
            store.reserve(in.ConsumeIntegralInRange<qsizetype>(0, 4096));
            break;
        }
        CheckSame(store, lines, "the store differs from its lines");
        for (const Copy& c : copies)
            CheckSame(c.Store, c.Of, "a copy differs from its lines");
        for (const View& v : views)
            Check(v.Line == QByteArrayView(v.Was), "a view no longer reads what it read");
        CheckRuns(store, lines, in.ConsumeIntegralInRange<qsizetype>(1, 64));
    }
    Check(store == LineStore::Of(QList<QByteArray>(lines.begin(), lines.end())), "the store is not equal to its lines");
    return 0;
}
