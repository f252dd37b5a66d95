#!/usr/bin/env python3
"""Writes the legacy and merge fixtures of the command-line tests (Windows-1251, CR LF)."""
import os

S = "\x0f"
HERE = os.path.dirname(os.path.abspath(__file__))


def write(name, lines):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode("cp1251"))


def legacy(reg, typ, ser, num, vuz, issued="27.06.2005", surname="Гусева"):
    return S.join([reg, typ, surname, "Ольга", "Игоревна", "2000", "2005", issued, ser, num, vuz, "s1", "p1", "k1"])


write("legacy.kmFL", [
    "~VUZ~",
    "U1" + S + "Белорусский национальный технический университет",
    "u2" + S + "Политехнический колледж № 7",
    "~SPEC~",
    "S1" + S + "Технология машиностроения",
    "~SP~",
    "P1" + S + "Инженер",
    "~KW~",
    "K1" + S + "-",
    "~DIP~",
    legacy("K-1", "Диплом магистра", "МГ", "0700001", "u1"),
    legacy("K-2", "Дубликат диплома", "ДБ", "0700002", "U1"),
    "",
    legacy("K-3", "", "СБ", "0700003", "U2", surname="Орлова"),
])

record = S.join(["M-1", "2", "0", "Соколов", "Андрей", "Петрович", "2001", "2006", "30.06.2006", "ВБ",
                 "0399001", "-", "Технология машиностроения", "Инженер", "-", "12"])
write("merge_a.diplom", ["<Список выданных документов>", record])
write("merge_b.diplom", ["<Список выданных документов>", record.replace("M-1", "M-2")])
