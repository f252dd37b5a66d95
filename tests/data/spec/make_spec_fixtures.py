#!/usr/bin/python3
# Writes the reference spreadsheets of the specialty-editor tests.
# Needs Debian's python3-xlwt; run from any folder: /usr/bin/python3 make_spec_fixtures.py
import os
import xlwt

HERE = os.path.dirname(os.path.abspath(__file__))


def save(name, sheets):
    book = xlwt.Workbook(encoding="utf-8")
    for title, rows in sheets:
        sheet = book.add_sheet(title)
        for r, row in enumerate(rows):
            for c, value in enumerate(row):
                if value is not None:
                    sheet.write(r, c, value)
    book.save(os.path.join(HERE, name))


# reference.xls, first sheet, row by row:
#  1     a header row: read like any other row
#  2-4   a 10-character code and two 13-character codes sharing its key;
#        row 4 has an empty C cell
#  5-7   one specialty, three qualifications
#  8-9   an 8-character code with two qualifications
#  10    numeric cells: a whole number as code, a fraction as qualification
#  11    a line break in B, "~" and a character Windows-1251 lacks in C
#  12    a specialty without any qualification
#  13    the last used row: read, never offered
REFERENCE = [
    ("Код", "Наименование специальности", "Квалификация"),
    ("2-36 01 01", "Технология обработки материалов на станках", "Техник-технолог"),
    ("2-36 01 01-01", "Технология обработки материалов на станках (станочные работы)", "Техник-механик"),
    ("2-36 01 01-02", "Технология обработки материалов на станках (наладка)", None),
    ("3-50 01 51", "Швейное производство", "Швея"),
    ("3-50 01 51", "Швейное производство", "Закройщик"),
    ("3-50 01 51", "Швейное производство", "Портной"),
    ("05.02.07", "Технология и оборудование механической обработки", "Исследователь"),
    ("05.02.07", "Технология и оборудование механической обработки", "Преподаватель-исследователь"),
    (360101, "Числовой код", 4.5),
    ("2-40 01 01", "Программное обеспечение\nинформационных технологий", "Техник~программист\u04d9"),
    ("1-25 01 75", "Экономика и управление на предприятии", None),
    ("3-50 01 51", "Последняя строка", "Не предлагается"),
]

# A second sheet that must not be read: longer than the first.
OTHER = [("9-99 99 99", "Другой лист", "Не читается")] * 20

if __name__ == "__main__":
    save("reference.xls", [("Специальности", REFERENCE), ("Прочее", OTHER)])
