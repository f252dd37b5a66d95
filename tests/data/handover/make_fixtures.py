#!/usr/bin/env python3
# Writes the hand-over frames kept here: the wire format the two starts of the
# program speak (a tag of four letters, the payload's length in four bytes,
# most significant first, then the payload). The tests compare the encoder
# with them; the fuzzer starts from them.
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def frame(tag, payload):
    return tag + struct.pack('>I', len(payload)) + payload


FRAMES = {
    'open.bin': frame(b'OPEN', '/home/clerk/Дипломы 2024/x.diplom\n.diplom '.encode()),
    'open-not-text.bin': frame(b'OPEN', b'/home/clerk/\xe9t\xe9.diplom'),
    'take.bin': frame(b'TAKE', b''),
    'deny.bin': frame(b'DENY', 'Файл "/home/clerk/b.diplom" не найден.'.encode()),
}

for name, data in FRAMES.items():
    with open(os.path.join(HERE, name), 'wb') as f:
        f.write(data)
