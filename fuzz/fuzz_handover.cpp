// What arrives on the hand-over socket, read by the running program (the
// request) and by the second start (the answer), in whatever pieces it comes.
#include "base/HandOverMessage.h"

#include <cstdint>
#include <cstdlib>

using namespace vedaris::handover;

namespace {

void Check(bool holds)
{
    if (!holds)
        abort();
}

// A frame cut anywhere before its end waits for the rest; it is never refused
// on what has not arrived yet.
template <class Decode>
void CutsWait(QByteArrayView bytes, qsizetype used, Decode decode)
{
    for (qsizetype cut : {qsizetype(0), used / 2, used - 1})
        if (cut >= 0 && cut < used)
            Check(decode(bytes.first(cut)).State == Received::Incomplete);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    const Request request = DecodeRequest(bytes);
    if (request.State == Received::Complete) {
        Check(request.Used >= FrameHead && request.Used <= bytes.size());
        Check(request.LocalPath.size() == request.Used - FrameHead);
        // The path is the payload byte for byte: encoding it gives the frame back.
        Check(EncodeRequest(request.LocalPath) == bytes.first(request.Used));
        CutsWait(bytes, request.Used, DecodeRequest);
        PathNameProblem(request.LocalPath);
    } else if (request.State == Received::Incomplete) {
        Check(request.Used == 0 && request.LocalPath.isEmpty());
    }

    const Reply reply = DecodeReply(bytes);
    if (reply.State == Received::Complete) {
        Check(reply.Used >= FrameHead && reply.Used <= bytes.size());
        Check(!reply.Taken || (reply.Used == FrameHead && reply.Reason.isEmpty()));
        if (reply.Taken)
            Check(EncodeTaken() == bytes.first(reply.Used));
        else if (reply.Reason.toUtf8().size() <= MaxPayload)
            Check(DecodeReply(EncodeRefused(reply.Reason)).Reason == reply.Reason);
        CutsWait(bytes, reply.Used, DecodeReply);
    }
    return 0;
}
