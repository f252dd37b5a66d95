#!/usr/bin/env python3
"""Writes the sample classifier folder Files/ and the sample document
samples/Пример.diplom.

Run from anywhere: python3 samples/make_samples.py
The output is deterministic; commit it together with this script.

The tables below are also the source of the benchmark generator
(bench/gen_document.py imports this module), so the documents it makes use
exactly the codes shipped in Files/.
"""

import datetime
import random
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SEP = "\x0f"  # the record field separator

# --- Classifiers ----------------------------------------------------------

LEVELS = [
    "Профессионально-техническое образование",
    "Среднее специальное образование",
    "Высшее образование I ступени",
    "Высшее образование II ступени (магистратура)",
    "Послевузовское образование",
    "Дополнительное образование взрослых",
]
L_PTO, L_SSO, L_VO1, L_VO2, L_POST, L_DOP = range(6)

# Code 9 is left free on purpose: the loader must cope with a gap.
TYPES = {
    0: "Диплом о высшем образовании",
    1: "Дубликат диплома",
    2: "Диплом с отличием",
    3: "Диплом о среднем специальном образовании",
    4: "Диплом о профессионально-техническом образовании",
    5: "Диплом о среднем специальном образовании с отличием",
    6: "Диплом о профессионально-техническом образовании с отличием",
    7: "Диплом о переподготовке",
    8: "Диплом исследователя",
    10: "Диплом магистра",
    11: "Диплом магистра с отличием",
}
T_DUPLICATE = 1

# Per level: (ordinary type, type with honours, share with honours).
LEVEL_TYPES = {
    L_PTO: (4, 6, 0.05),
    L_SSO: (3, 5, 0.08),
    L_VO1: (0, 2, 0.10),
    L_VO2: (10, 11, 0.10),
    L_POST: (8, None, 0.0),
    L_DOP: (7, None, 0.0),
}

# Series of the blank forms, per document type.
SERIES = {0: "ВБ", 1: "ДБ", 2: "ВО", 3: "СБ", 4: "ПБ", 5: "СО", 6: "ПО",
          7: "ДП", 8: "ИС", 10: "МГ", 11: "МО"}

# Years from entry to completion, per level.
DURATION = {L_PTO: (1, 2, 3), L_SSO: (3, 4), L_VO1: (4, 5), L_VO2: (1, 2),
            L_POST: (3, 4), L_DOP: (1,)}

# Institutions: (group, kind, [(code, valid from, name), ...]); the names of
# one group are the names one institution has borne, oldest first.
UNIV, COLLEGE, PTO = "univ", "college", "pto"
INSTITUTIONS = [
    (1, UNIV, [(1, "01.09.1921", "Белорусский государственный университет")]),
    (2, COLLEGE, [(5, "01.09.1995", "Минский политехнический техникум"),
                  (9, "01.01.2003", "Минский государственный политехнический колледж")]),
    (3, UNIV, [(2, "01.09.1964", "Минский радиотехнический институт"),
               (3, "01.07.1993", "Белорусский государственный университет информатики и радиоэлектроники")]),
    (4, UNIV, [(4, "01.06.1991", "Белорусская государственная политехническая академия"),
               (12, "01.07.2002", "Белорусский национальный технический университет")]),
    (5, UNIV, [(6, "01.09.1933", "Белорусский государственный институт народного хозяйства имени В.В. Куйбышева"),
               (13, "01.09.1992", "Белорусский государственный экономический университет")]),
    (6, UNIV, [(7, "01.09.1953", "Белорусский институт инженеров железнодорожного транспорта"),
               (14, "01.09.1993", "Белорусский государственный университет транспорта")]),
    (7, UNIV, [(8, "01.09.1968", "Гомельский политехнический институт"),
               (15, "01.09.1998", "Гомельский государственный технический университет имени П.О. Сухого")]),
    (8, UNIV, [(10, "01.09.1969", "Гомельский государственный университет имени Франциска Скорины")]),
    (9, UNIV, [(11, "01.09.1978", "Гродненский государственный университет имени Янки Купалы")]),
    (10, UNIV, [(16, "01.09.1966", "Брестский политехнический институт"),
                (17, "01.07.2000", "Брестский государственный технический университет")]),
    (11, UNIV, [(18, "01.09.1968", "Новополоцкий политехнический институт"),
                (19, "01.06.1993", "Полоцкий государственный университет")]),
    (12, UNIV, [(20, "01.09.1961", "Могилевский машиностроительный институт"),
                (21, "01.09.1996", "Могилевский государственный технический университет"),
                (22, "01.09.2003", "Белорусско-Российский университет")]),
    (13, UNIV, [(23, "01.09.1954", "Белорусский государственный аграрный технический университет")]),
    (14, UNIV, [(24, "01.09.1930", "Белорусский государственный технологический университет")]),
    (15, UNIV, [(25, "01.09.1965", "Витебский технологический институт легкой промышленности"),
                (26, "01.09.1995", "Витебский государственный технологический университет")]),
    (16, UNIV, [(27, "01.09.1991", "Академия управления при Президенте Республики Беларусь")]),
    (17, UNIV, [(28, "01.09.1993", "Барановичский государственный высший педагогический колледж"),
                (29, "01.07.2004", "Барановичский государственный университет")]),
    (18, COLLEGE, [(30, "01.09.1960", "Минский радиотехнический техникум"),
                   (31, "01.09.1992", "Минский государственный высший радиотехнический колледж")]),
    (19, COLLEGE, [(32, "01.09.1954", "Минский государственный автомеханический колледж")]),
    (20, COLLEGE, [(33, "01.09.1930", "Гомельский государственный дорожно-строительный колледж имени Ленинского комсомола Белоруссии")]),
    (21, COLLEGE, [(34, "01.09.1955", "Брестский государственный колледж связи")]),
    (22, PTO, [(35, "01.09.1970", "Профессионально-техническое училище № 212 кулинарии"),
               (36, "01.09.2008", "Минский государственный профессионально-технический колледж кулинарии")]),
    (23, PTO, [(37, "01.09.1962", "Профессионально-техническое училище № 35 строителей"),
               (38, "01.09.2001", "Борисовский государственный строительный профессиональный лицей")]),
    (24, COLLEGE, [(39, "01.09.1960", "Молодечненский государственный политехнический техникум")]),
    (25, COLLEGE, [(40, "01.09.1944", "Пинский государственный аграрный технический колледж")]),
    (26, COLLEGE, [(41, "01.09.1945", "Оршанский государственный механико-экономический колледж")]),
    (27, PTO, [(42, "01.09.1975", "Профессионально-техническое училище № 10 машиностроения"),
               (43, "01.09.2006", "Гомельский государственный профессиональный лицей машиностроения")]),
    (28, COLLEGE, [(44, "01.09.1966", "Жодинский государственный политехнический колледж")]),
    (29, COLLEGE, [(45, "01.09.1997", "Светлогорский государственный индустриальный колледж")]),
    (30, COLLEGE, [(46, "01.09.2012", "Установа адукацыі «Мінскі дзяржаўны каледж сферы абслугоўвання»")]),
]
CURRENT_SCHOOL = 12  # Белорусский национальный технический университет
CURRENT_YEAR = 2025

# The institution's own specialties: (code, name, qualifications, grades, level).
SPECIALTIES = [
    ("1-36 01 01", "Технология машиностроения", "Инженер", "-", L_VO1),
    ("1-40 01 01", "Программное обеспечение информационных технологий", "Инженер-программист", "-", L_VO1),
    ("1-70 02 01", "Промышленное и гражданское строительство", "Инженер-строитель", "-", L_VO1),
    ("1-27 01 01", "Экономика и организация производства", "Инженер-экономист", "-", L_VO1),
    ("1-36 80 01", "Машиностроение и машиноведение", "Магистр технических наук", "-", L_VO2),
    ("05.02.07", "Технология и оборудование механической и физико-технической обработки", "Исследователь", "-", L_POST),
    ("1-25 01 75", "Экономика и управление на предприятии", "-", "-", L_DOP),
    ("2-36 01 01", "Технология обработки материалов на станках и автоматических линиях", "Техник-технолог", "-", L_SSO),
    ("2-40 01 01", "Программное обеспечение информационных технологий", "Техник-программист", "-", L_SSO),
    ("2-43 01 03", "Электроснабжение", "Техник-электрик", "-", L_SSO),
    ("K1-001", "Токарь", "Токарь; фрезеровщик", "2-4", L_PTO),
    ("K1-003", "Швея", "Швея; закройщик", "2-4", L_PTO),
    ("K1-004", "Повар", "Повар", "4-2", L_PTO),
    ("K1-005", "Слесарь", "Слесарь по ремонту автомобилей", "5", L_PTO),
]

# --- People ---------------------------------------------------------------

RU_SURNAMES = """Иванов Петров Сидоров Козлов Новиков Морозов Волков Соловьев Васильев
Зайцев Павлов Семенов Голубев Виноградов Богданов Воробьев Федоров Михайлов Беляев
Тарасов Белов Комаров Орлов Киселев Макаров Андреев Ковалев Ильин Гусев Титов Кузьмин
Кудрявцев Баранов Куликов Алексеев Степанов Яковлев Сорокин Сергеев Романов Захаров
Борисов Королев Герасимов Пономарев Григорьев Лазарев Медведев Ершов Никитин Соболев
Рябов Поляков Цветков Данилов Жуков Фролов Журавлев Николаев Крылов Максимов Осипов
Белоусов Федотов Егоров Матвеев Бобров Дмитриев Калинин Антонов Тимофеев Никифоров
Филиппов Марков Миронов Александров Коновалов Казаков Ефимов Денисов Громов Фомин
Давыдов Мельников Щербаков Блинов Колесников Карпов Афанасьев Власов Маслов Исаков
Ковалевич Кравченко Шевчук Лукашевич Климович Бондаренко Ткачук Мельник Савицкий
Жук Станкевич Карпович Якимович Мартинкевич Пашкевич Дубовик Гаврилюк Ярошевич
Сидорчук Новик Курилович Левчук Романович Шпак Ковальчук Грицкевич Бельский
Вишневский Остапенко Прокопович Рудак Зеленко Шумский Король Лис Мисюк Богуш Гончаренко
Санько Юркевич Радкевич Адамович Войтович Кухарчик Пашук Сушко Шведов Лапицкий""".split()

RU_MALE = """Александр Алексей Андрей Антон Артем Борис Вадим Валентин Валерий Василий
Виктор Виталий Владимир Владислав Вячеслав Геннадий Георгий Григорий Денис Дмитрий
Евгений Егор Иван Игорь Илья Кирилл Константин Леонид Максим Михаил Никита Николай
Олег Павел Петр Роман Руслан Сергей Станислав Степан Юрий Ярослав Глеб Даниил Тимофей""".split()

RU_FEMALE = """Александра Алена Алина Алла Анастасия Анна Валентина Валерия Вера Виктория
Галина Дарья Диана Екатерина Елена Елизавета Жанна Инна Ирина Карина Кристина Ксения
Лариса Любовь Людмила Маргарита Марина Мария Надежда Наталья Нина Оксана Ольга Полина
Светлана Татьяна Юлия Яна Вероника Ульяна""".split()

# Patronymics as (male, female).
RU_PATRONYMICS = [tuple(p.split("/")) for p in """Александрович/Александровна
Алексеевич/Алексеевна Анатольевич/Анатольевна Андреевич/Андреевна Борисович/Борисовна
Васильевич/Васильевна Викторович/Викторовна Владимирович/Владимировна
Геннадьевич/Геннадьевна Григорьевич/Григорьевна Дмитриевич/Дмитриевна
Евгеньевич/Евгеньевна Иванович/Ивановна Игоревич/Игоревна Леонидович/Леонидовна
Михайлович/Михайловна Николаевич/Николаевна Олегович/Олеговна Павлович/Павловна
Петрович/Петровна Сергеевич/Сергеевна Степанович/Степановна Юрьевич/Юрьевна
Валерьевич/Валерьевна Витальевич/Витальевна Константинович/Константиновна
Федорович/Федоровна Аркадьевич/Аркадьевна Ильич/Ильинична Кузьмич/Кузьминична""".split()]

# A few holders use the Belarusian spelling of their names.
BY_SURNAMES = """Дзямідаў Кавалёў Багдановіч Шчэрба Ярмоленка Бабіч Мурашка Лукашэвіч
Тарашкевіч Саўчанка Гайдукевіч Міхалевіч""".split()
BY_MALE = "Алесь Янка Міхась Андрэй Уладзімір Сяргей Зміцер Васіль".split()
BY_FEMALE = "Алеся Ірына Ганна Дар'я Святлана Вольга Наталля Марыя".split()
BY_PATRONYMICS = [tuple(p.split("/")) for p in """Іванавіч/Іванаўна
Уладзіміравіч/Уладзіміраўна Міхайлавіч/Міхайлаўна Сяргеевіч/Сяргееўна
Алегавіч/Алегаўна Мікалаевіч/Мікалаеўна""".split()]


def feminine(surname):
    """The female form of a surname; forms that do not change stay as they are."""
    for male, female in (("ский", "ская"), ("цкий", "цкая"), ("ый", "ая"), ("аў", "ава"),
                         ("оў", "ова"), ("ёў", "ёва"), ("ов", "ова"), ("ев", "ева"),
                         ("ёв", "ёва"), ("ин", "ина"), ("ын", "ына")):
        if surname.endswith(male):
            return surname[: -len(male)] + female
    return surname


class NamePool:
    """Names split by sex and language, ready for quick random picks."""

    def __init__(self, surnames, male, female, patronymics):
        self.male_f = list(surnames)
        self.female_f = [feminine(s) for s in surnames]
        self.male_i = list(male)
        self.female_i = list(female)
        self.male_o = [p[0] for p in patronymics]
        self.female_o = [p[1] for p in patronymics]

    def pick(self, rng, male):
        if male:
            return rng.choice(self.male_f), rng.choice(self.male_i), rng.choice(self.male_o)
        return rng.choice(self.female_f), rng.choice(self.female_i), rng.choice(self.female_o)


RU_NAMES = NamePool(RU_SURNAMES, RU_MALE, RU_FEMALE, RU_PATRONYMICS)
BY_NAMES = NamePool(BY_SURNAMES, BY_MALE, BY_FEMALE, BY_PATRONYMICS)

REGIONS = "ABCKEMH"  # letters of the regions in the personal number


def personal_number(rng, male, birth_year):
    """A personal number of the form 3120598A001PB5: sex and century, birth
    date ddmmyy, region, serial, "PB", check digit."""
    if birth_year < 2000:
        first = 3 if male else 4
    else:
        first = 5 if male else 6
    return "%d%02d%02d%02d%s%03dPB%d" % (first, rng.randint(1, 28), rng.randint(1, 12),
                                        birth_year % 100, rng.choice(REGIONS),
                                        rng.randint(1, 999), rng.randint(0, 9))


# --- Dates and codes ------------------------------------------------------

def parse_date(text):
    d, m, y = text.split(".")
    return datetime.date(int(y), int(m), int(d))


SCHOOL_ENTRIES = sorted(((code, group, valid, name)
                         for group, _kind, names in INSTITUTIONS
                         for code, valid, name in names), key=lambda e: e[0])
SCHOOL_BY_CODE = {e[0]: e for e in SCHOOL_ENTRIES}
GROUP_NAMES = {group: [(code, parse_date(valid)) for code, valid, _ in names]
               for group, _kind, names in INSTITUTIONS}


def code_at(group, date):
    """The group's code in force at the date: the latest name that came into
    force strictly before it, as the program re-codes; None before the first."""
    best = None
    for code, valid in GROUP_NAMES[group]:
        if valid < date:
            best = code
    return best


def previous_code(group, code):
    """The name the group bore before the one with this code, or None."""
    codes = [c for c, _ in GROUP_NAMES[group]]
    k = codes.index(code)
    return codes[k - 1] if k > 0 else None


def recoded_school(fields):
    """The institution code the program gives a record when it fills the list:
    a record finished outside the period of the name it carries takes the name
    in force at its issue date; duplicates and records before 1991 keep theirs."""
    school = int(fields[15])
    start, stop = int(fields[6]), int(fields[7])
    if start < 1991 or stop < 1991 or "Дубликат" in TYPES[int(fields[2])]:
        return school
    group = SCHOOL_BY_CODE[school][1]
    names = GROUP_NAMES[group]
    frm = dict(names)[school]
    until = min((v for _, v in names if v > frm), default=datetime.date(2100, 1, 1))
    if frm.year <= stop <= until.year:
        return school
    return code_at(group, parse_date(fields[8]))


def join(fields):
    assert len(fields) == 16, fields
    line = SEP.join(fields)
    assert all(ch not in line for ch in "\r\n"), line
    return line


# --- Files ----------------------------------------------------------------

def write_cp1251(path, lines):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(("\r\n".join(lines) + "\r\n").encode("cp1251"))


def item_file(root_tag, items):
    lines = ['<?xml version="1.0" encoding="windows-1251"?>', "<%s>" % root_tag]
    lines += ['  <Item id="%d" name="%s"/>' % (code, name) for code, name in items]
    lines.append("</%s>" % root_tag)
    return lines


def write_classifiers(folder):
    write_cp1251(folder / "MEKOlevels.xml", item_file("Levels", enumerate(LEVELS)))
    write_cp1251(folder / "MEKOtypes.xml", item_file("DocTypes", sorted(TYPES.items())))
    write_cp1251(folder / "MEKOSchools.xml",
                 ["<Справочник учебных заведений>"]
                 + ["%d %d %s %s" % e for e in SCHOOL_ENTRIES])
    write_cp1251(folder / "MEKOAttrib.xml",
                 ["<код учебного заведения по справочнику>", str(CURRENT_SCHOOL),
                  "<актуальная год выдачи документов>", str(CURRENT_YEAR)])
    write_cp1251(folder / "MEKOColumns.xml", ["[Видимость столбцов]", "1" * 16])
    write_cp1251(folder / "MEKOspec.xml",
                 ["~".join(s[:4]) for s in SPECIALTIES])


def grade_choices(grades):
    """The qualification grades a specialty offers, as the record editor does."""
    if "-" not in grades:
        return [grades]
    lo, _, hi = grades.partition("-")
    lo = int(lo) if lo.isdigit() else 0
    hi = int(hi) if hi.isdigit() else 0
    if lo == 0 and hi == 0:
        return ["-"]
    lo, hi = min(lo, hi), max(lo, hi)
    return [str(g) for g in range(lo, hi + 1)]


SPECS_BY_LEVEL = {}
for _s in SPECIALTIES:
    SPECS_BY_LEVEL.setdefault(_s[4], []).append((_s[1], _s[2], grade_choices(_s[3])))


# --- The sample document --------------------------------------------------

class SampleRegister:
    """The register of the current university with its college, built cohort
    by cohort in issue order."""

    def __init__(self, seed=2025):
        self.rng = random.Random(seed)
        self.records = []
        self.numbers = {}        # series -> last number used
        self.univ_regnum = {}    # year -> last journal number
        self.college_regnum = 100

    def number(self, series, jump=True):
        last = self.numbers.get(series)
        if last is None:
            last = self.rng.randint(100000, 900000)
        elif jump:
            last += self.rng.randint(20, 400)  # forms come in blocks
        self.numbers[series] = last + 1
        return "%07d" % (last + 1)

    def regnum(self, group, year):
        if group == 2:  # the college keeps one running journal number
            self.college_regnum += 1
            return str(self.college_regnum)
        n = self.univ_regnum.get(year, 0) + 1
        self.univ_regnum[year] = n
        return "%d/%d" % (n, year)

    def person(self, male=None, belarusian=False):
        if male is None:
            male = self.rng.random() < 0.55
        pool = BY_NAMES if belarusian else RU_NAMES
        return (male,) + pool.pick(self.rng, male)

    def cohort(self, group, level, year, count, day="27.06", honours=0, unset_pasp=False,
               spec=None, duration=None, men=0.55):
        """count graduates of one level finishing in year; the first honours of
        them get the type with honours."""
        rng = self.rng
        ordinary, with_honours, _ = LEVEL_TYPES[level]
        create = "%s.%d" % (day, year)
        school = code_at(group, parse_date(create))
        first_index = len(self.records)
        jumped = set()
        for k in range(count):
            doctype = with_honours if k < honours else ordinary
            series = SERIES[doctype]
            name, qual, grades = spec or rng.choice(SPECS_BY_LEVEL[level])
            start = year - (duration or rng.choice(DURATION[level]))
            male, f, i, o = self.person(male=rng.random() < men, belarusian=rng.random() < 0.06)
            age = {L_PTO: 15, L_SSO: 15, L_VO1: 17, L_VO2: 22, L_POST: 23, L_DOP: 24}[level]
            pasp = "-" if unset_pasp else personal_number(rng, male, start - age - rng.randint(0, 1))
            self.records.append([
                self.regnum(group, year), str(level), str(doctype), f, i, o, str(start), str(year),
                create, series, self.number(series, jump=series not in jumped), pasp,
                name, qual, rng.choice(grades), str(school)])
            jumped.add(series)
        return self.records[first_index:]

    def build(self):
        rng = self.rng
        # Before personal numbers were recorded in the register.
        self.cohort(4, L_VO1, 1999, 2, day="30.06", unset_pasp=True)
        self.cohort(2, L_SSO, 2001, 2, day="29.06", unset_pasp=True)
        # Issued a few days before the academy became a university: old code 4.
        self.cohort(4, L_VO1, 2002, 3, day="28.06")
        self.cohort(4, L_VO1, 2004, 5, day="25.06", honours=1)
        self.cohort(2, L_SSO, 2004, 4, day="30.06")

        # One record still carries the technicum's old code although it was
        # finished two years after the renaming: the program re-codes it to 9.
        recs = self.cohort(2, L_SSO, 2005, 5, day="28.06")
        recs[2][15] = "5"

        self.cohort(4, L_VO1, 2008, 6, day="27.06")
        self.cohort(2, L_PTO, 2008, 3, day="20.06", spec=SPECS_BY_LEVEL[L_PTO][0], men=0.9)
        self.cohort(4, L_VO1, 2011, 7, day="24.06", honours=1)
        self.cohort(4, L_VO2, 2011, 1, day="30.06")

        recs = self.cohort(2, L_SSO, 2014, 6, day="27.06")
        # The same form entered twice for two graduates: type, series, number
        # and institution repeat, so Error.txt lists the pair.
        recs[4][9], recs[4][10] = recs[1][9], recs[1][10]
        recs = self.cohort(4, L_VO1, 2014, 5, day="26.06")
        recs[3][11] = "-"  # a foreign graduate without a Belarusian personal number

        self.cohort(2, L_SSO, 2016, 4, day="29.06")
        self.cohort(4, L_VO1, 2017, 6, day="30.06")
        self.cohort(4, L_VO2, 2017, 2, day="30.06")
        self.cohort(2, L_SSO, 2019, 5, day="28.06", honours=1)
        self.cohort(2, L_PTO, 2019, 3, day="21.06", spec=SPECS_BY_LEVEL[L_PTO][3], men=0.9)

        # A duplicate for a graduate of 2001, issued by the university of today.
        male, f, i, o = self.person(male=True)
        self.records.append([
            self.regnum(4, 2020), str(L_VO1), str(T_DUPLICATE), f, i, o, "1996", "2001",
            "14.02.2020", SERIES[T_DUPLICATE], self.number(SERIES[T_DUPLICATE]),
            personal_number(rng, male, 1978), "Технология машиностроения", "Инженер", "-",
            str(CURRENT_SCHOOL)])
        self.cohort(4, L_POST, 2020, 1, day="18.12", duration=3)

        self.cohort(4, L_VO1, 2022, 6, day="30.06")
        self.cohort(4, L_VO2, 2022, 2, day="30.06", honours=1)
        self.cohort(2, L_SSO, 2024, 6, day="28.06")
        self.cohort(4, L_VO1, 2024, 6, day="28.06", honours=1)
        self.cohort(4, L_VO1, 2025, 5, day="27.06")
        self.cohort(4, L_VO2, 2025, 2, day="27.06")
        self.cohort(4, L_DOP, 2025, 2, day="11.07")

        # Typing slips that the save's cleaning removes.
        by_spec = [r for r in self.records if r[12] == "Технология машиностроения"]
        by_spec[1][12] = "Технология  машиностроения"
        college = [r for r in self.records if r[1] == str(L_SSO)]
        college[-1][12] = college[-1][12].lower()
        college[-2][13] = college[-2][13] + " "
        self.records[-5][3] = self.records[-5][3] + " "
        masters = [r for r in self.records if r[2] in ("10", "11")]
        masters[0][12] = "Машиностроение  и машиноведение "
        return self.records


def check_sample(records):
    """The properties the sample promises; a change to the tables above that
    breaks one of them fails here instead of in the program."""
    keys = {}
    recoded = 0
    for r in records:
        assert len(r) == 16
        level, doctype, school = int(r[1]), int(r[2]), int(r[15])
        assert 0 <= level < len(LEVELS) and doctype in TYPES and school in SCHOOL_BY_CODE, r
        assert int(r[6]) < int(r[7]), r
        if doctype != T_DUPLICATE:
            assert parse_date(r[8]).year == int(r[7]), r
        assert len(r[9]) <= 6 and r[10].isdigit() and len(r[10]) <= 7, r
        key = (r[2], r[9], r[10], r[15])
        keys[key] = keys.get(key, 0) + 1
        if recoded_school(r) != school:
            recoded += 1
            assert recoded_school(r) == 9, r
    assert sorted(keys.values()).count(2) == 1 and max(keys.values()) == 2
    assert recoded == 1
    assert sum(r[2] == "10" for r in records) >= 3
    assert sum(r[2] == str(T_DUPLICATE) for r in records) == 1
    assert 3 <= sum(r[11] == "-" for r in records) <= 6


def main():
    write_classifiers(ROOT / "Files")
    records = SampleRegister().build()
    check_sample(records)
    write_cp1251(ROOT / "samples" / "Пример.diplom",
                 ["<Список выданных документов>"] + [join(r) for r in records])
    print("%d records written to samples/Пример.diplom" % len(records), file=sys.stderr)


if __name__ == "__main__":
    main()
