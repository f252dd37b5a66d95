#!/usr/bin/env python3
"""Writes a realistic ".diplom" document of N records for the benchmarks.

    python3 bench/gen_document.py N OUT [--seed S]

The register looks like a national data bank's merge of many institutions:
graduating cohorts year by year from 1995 to 2025, each with one institution,
level, specialty and issue date, and the institution code of the name in force
at that date. It carries what the commands have to deal with in real files:
institutions that were renamed (and a few records still carrying the old code
after the renaming, which the program re-codes), duplicate diplomas, unset
personal numbers, two-digit document types, stray blanks that the save cleans
and about 300 repeated forms per million records for the duplicate report.

The codes come from the tables that also write Files/ (samples/make_samples.py).
The same N and seed always give the same bytes.
"""

import argparse
import datetime
import random
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "samples"))
import make_samples as data  # noqa: E402

FIRST_YEAR, LAST_YEAR = 1995, 2025
REPEATED_FORM = 300 / 1_000_000   # a form number entered twice
DUPLICATE_DIPLOMA = 0.002         # type "Дубликат диплома", issued years later
OLD_CODE = 0.003                  # old institution code kept after a renaming
STRAY_BLANK = 0.01                # a typing slip the save's cleaning removes
CHUNK = 20000                     # lines encoded and written at a time

KIND_WEIGHT = {data.UNIV: 3, data.COLLEGE: 2, data.PTO: 1}
KIND_MEN = {data.UNIV: 0.48, data.COLLEGE: 0.6, data.PTO: 0.7}
# Levels an institution of a kind issues, with weights.
KIND_LEVELS = {
    data.UNIV: [(data.L_VO1, 80), (data.L_VO2, 12), (data.L_DOP, 6), (data.L_POST, 2)],
    data.COLLEGE: [(data.L_SSO, 88), (data.L_PTO, 12)],
    data.PTO: [(data.L_PTO, 100)],
}
ENTRY_AGE = {data.L_PTO: 15, data.L_SSO: 15, data.L_VO1: 17, data.L_VO2: 22,
             data.L_POST: 23, data.L_DOP: 25}


# A region's register holds tens of thousands of distinct surnames, first
# names and patronymics: the common ones of the sample pools, and a long tail
# built from syllables, so that sorting and searching meet real diversity.
SYLLABLES = ("ба бе бо бу ва ве ви во га го гу да де ди до ду же за зо ка ке ки ко ку ла ле ли ло лу "
             "ма ме ми мо му на не ни но ну па пе пи по пу ра ре ри ро ру са се си со су та те ти то "
             "ту фе фи ха хо це ча че чи ша ше шу").split()
SURNAME_ENDINGS = ("ов", "ев", "ин", "ский", "енко", "ук", "ич", "ович", "ко", "ёнок")
FIRST_ENDINGS_MALE = ("ан", "он", "ий", "ор", "ем", "ил", "ат")
FIRST_ENDINGS_FEMALE = ("ана", "ина", "ия", "ора", "ела", "ила", "ата")
COMMON_SHARE = 0.6  # the rest of the names come from the long tail


def tail_stem(rng, syllables):
    return "".join(rng.choice(SYLLABLES) for _ in range(syllables)).capitalize()


def tail_person(rng, male):
    """A surname, first name and patronymic of the long tail."""
    surname = tail_stem(rng, rng.choice((2, 2, 3))) + rng.choice(SURNAME_ENDINGS)
    if not male:
        surname = data.feminine(surname)
    first = tail_stem(rng, 2) + rng.choice(FIRST_ENDINGS_MALE if male else FIRST_ENDINGS_FEMALE)
    father = tail_stem(rng, 2) + rng.choice(FIRST_ENDINGS_MALE)
    base = father[:-2] if father.endswith("ий") else father
    patronymic = base + ("ович" if male else "овна")
    return surname, first, patronymic


def weighted(pairs):
    out = []
    for value, weight in pairs:
        out += [value] * weight
    return out


class Generator:
    def __init__(self, seed):
        self.rng = random.Random(seed)
        self.kind = {group: kind for group, kind, _ in data.INSTITUTIONS}
        self.levels = {kind: weighted(pairs) for kind, pairs in KIND_LEVELS.items()}
        self.numbers = {}
        self.regnums = {}
        self.counts = dict(records=0, repeated=0, duplicates=0, old_code=0, unset=0, slips=0)

    def groups_in(self, year):
        """Groups that already bore a name before the graduation season."""
        season = datetime.date(year, 6, 1)
        out = []
        for group, kind, _ in data.INSTITUTIONS:
            if data.code_at(group, season) is not None:
                out += [group] * KIND_WEIGHT[kind]
        return out

    def next_number(self, series):
        n = self.numbers.get(series)
        if n is None:
            n = self.rng.randint(100000, 2000000)
        self.numbers[series] = n + 1
        return "%07d" % (n + 1)

    def regnum(self, group, year):
        key = (group, year) if self.kind[group] == data.UNIV else group
        n = self.regnums.get(key, 0) + 1
        self.regnums[key] = n
        return "%d/%d" % (n, year) if self.kind[group] == data.UNIV else str(n)

    def cohort(self, group, year, size):
        """size record lines of one graduating cohort."""
        rng = self.rng
        kind = self.kind[group]
        level = rng.choice(self.levels[kind])
        if level == data.L_POST:
            month, day = 12, rng.randint(1, 28)
        elif level == data.L_DOP:
            month, day = rng.randint(1, 12), rng.randint(1, 28)
        else:
            month, day = 6, rng.randint(18, 30)
        date = datetime.date(year, month, day)
        create = "%02d.%02d.%d" % (day, month, year)
        school = data.code_at(group, date)
        # The previous name counts as stale only once the graduation year lies
        # past the renaming year; earlier the program keeps it.
        old = data.previous_code(group, school)
        if old is not None and dict(data.GROUP_NAMES[group])[school].year >= year:
            old = None
        spec, qual, grades = rng.choice(data.SPECS_BY_LEVEL[level])
        ordinary, honours, honours_share = data.LEVEL_TYPES[level]
        durations = data.DURATION[level]
        age = ENTRY_AGE[level]
        men = KIND_MEN[kind]
        unset_share = 0.7 if year < 2004 else 0.01
        s_level, s_year, s_school = str(level), str(year), str(school)
        lines = []
        prev = None
        c = self.counts
        for _ in range(size):
            doctype = honours if honours is not None and rng.random() < honours_share else ordinary
            stop = year
            r = rng.random()
            if r < DUPLICATE_DIPLOMA:
                doctype = data.T_DUPLICATE
                stop = year - rng.randint(1, 15)
                c["duplicates"] += 1
            start = stop - rng.choice(durations)
            series = data.SERIES[doctype]
            if (prev is not None and doctype != data.T_DUPLICATE and prev[0] != data.T_DUPLICATE
                    and rng.random() < REPEATED_FORM):
                doctype, series, number = prev
                c["repeated"] += 1
            else:
                number = self.next_number(series)
            prev = (doctype, series, number)
            male = rng.random() < men
            if rng.random() < COMMON_SHARE:
                f, i, o = (data.BY_NAMES if rng.random() < 0.04 else data.RU_NAMES).pick(rng, male)
            else:
                f, i, o = tail_person(rng, male)
            if rng.random() < unset_share:
                pasp = "-"
                c["unset"] += 1
            else:
                pasp = data.personal_number(rng, male, start - age - rng.randint(0, 2))
            code = s_school
            if old is not None and doctype != data.T_DUPLICATE and rng.random() < OLD_CODE:
                code = str(old)
                c["old_code"] += 1
            spec_text = spec
            if rng.random() < STRAY_BLANK:
                c["slips"] += 1
                if rng.random() < 0.5:
                    spec_text = spec.replace(" ", "  ", 1) if " " in spec else spec + " "
                else:
                    f = f + " "
            lines.append(data.SEP.join((
                self.regnum(group, year), s_level, str(doctype), f, i, o, str(start),
                s_year if stop == year else str(stop), create, series, number, pasp,
                spec_text, qual, rng.choice(grades), code)))
        c["records"] += size
        return lines

    def write(self, n, out):
        rng = self.rng
        years = list(range(FIRST_YEAR, LAST_YEAR + 1))
        with open(out, "wb") as fh:
            fh.write(b"<" + "Список выданных документов".encode("cp1251") + b">\r\n")
            pending = []
            made = 0
            for k, year in enumerate(years):
                target = n * (k + 1) // len(years)
                groups = self.groups_in(year)
                while made < target:
                    size = min(rng.randint(8, 30), target - made)
                    pending += self.cohort(rng.choice(groups), year, size)
                    made += size
                    if len(pending) >= CHUNK:
                        fh.write(("\r\n".join(pending) + "\r\n").encode("cp1251"))
                        pending = []
            if pending:
                fh.write(("\r\n".join(pending) + "\r\n").encode("cp1251"))


class NumberedFrom(Generator):
    """Numbers its forms from a start of its own, so that no form is in two
    documents made with different starts (sources of a merge with no repeats)."""

    def __init__(self, seed, start):
        super().__init__(seed)
        self.start = start

    def next_number(self, series):
        n = self.numbers.get(series, self.start)
        self.numbers[series] = n + 1
        return "%07d" % n


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("n", type=int, help="number of records")
    parser.add_argument("out", help="the .diplom file to write")
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    if args.n < 0:
        parser.error("N must not be negative")
    gen = Generator(args.seed)
    gen.write(args.n, args.out)
    c = gen.counts
    print("%s: %d records, %d repeated forms, %d duplicate diplomas, %d old institution codes, "
          "%d unset personal numbers, %d stray blanks"
          % (args.out, c["records"], c["repeated"], c["duplicates"], c["old_code"], c["unset"],
             c["slips"]), file=sys.stderr)


if __name__ == "__main__":
    main()
