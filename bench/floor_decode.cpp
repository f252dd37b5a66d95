// The floor of decoding a document: its bytes to UTF-8 through a 256-entry
// table, one thread, no splitting. The table comes from the system's iconv,
// so it owes nothing to the program's own codec.
//   vedaris-floor-decode FILE > out
#include <iconv.h>

#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vedaris-floor-decode FILE\n");
        return 2;
    }
    // Each byte's UTF-8, padded to four bytes so that one fixed copy serves all.
    struct Utf8 {
        char Bytes[4];
        unsigned char Size;
    } table[256];
    iconv_t cd = iconv_open("UTF-8", "CP1251");
    if (cd == iconv_t(-1)) {
        std::perror("iconv_open");
        return 1;
    }
    for (int b = 0; b < 256; ++b) {
        char in = char(b);
        char out[8];
        char* ip = &in;
        char* op = out;
        size_t il = 1, ol = sizeof out;
        const bool ok = iconv(cd, &ip, &il, &op, &ol) != size_t(-1) && op - out <= 4;
        std::memset(table[b].Bytes, 0, 4);
        std::memcpy(table[b].Bytes, ok ? out : "?", ok ? size_t(op - out) : 1);
        table[b].Size = ok ? (unsigned char)(op - out) : 1;
    }
    iconv_close(cd);
    std::FILE* f = std::fopen(argv[1], "rb");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    std::vector<unsigned char> in(1 << 20);
    std::vector<char> out(4 << 20);
    for (size_t got; (got = std::fread(in.data(), 1, in.size(), f)) > 0;) {
        char* p = out.data();
        for (size_t i = 0; i < got; ++i) {
            const Utf8& u = table[in[i]];
            std::memcpy(p, u.Bytes, 4);
            p += u.Size;
        }
        if (std::fwrite(out.data(), 1, size_t(p - out.data()), stdout) != size_t(p - out.data()))
            return 1;
    }
    std::fclose(f);
    return 0;
}
