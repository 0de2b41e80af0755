"""Reads a table with dbfread and compares it with the expected records.

Usage: dbfread_check.py TABLE.DBF EXPECTED.json [ENCODING]
ENCODING (e.g. utf-8) is passed to dbfread; without it dbfread takes the
table's language-driver byte.
EXPECTED holds {"deleted": n, "records": [{field: value, ...}, ...]} for the
records that are not deleted; a value is a string, a number, true/false, null,
or {"hex": "..."} for bytes. Exit status 0 when everything matches.
"""
import datetime
import decimal
import json
import sys

import dbfread


def normal(value):
    if isinstance(value, datetime.datetime):
        return value.strftime("%Y-%m-%d %H:%M:%S")
    if isinstance(value, datetime.date):
        return value.isoformat()
    if isinstance(value, decimal.Decimal):
        return float(value)
    if isinstance(value, bytes) and type(value) is not bytes and hasattr(value, "decode"):
        # dbfread hands out memo subclasses of bytes for FoxPro binary memos
        return {"hex": bytes(value).hex()}
    if isinstance(value, bytes):
        return {"hex": value.hex()}
    if isinstance(value, str):
        # dbfread reads a dBase IV memo's length as excluding its block header;
        # the eight bytes more that it takes are the zero padding of the block.
        return value.rstrip("\x00")
    return value


def same(a, b):
    if isinstance(a, (int, float)) and isinstance(b, (int, float)) and not isinstance(a, bool):
        return abs(a - b) <= 1e-9 * max(1.0, abs(a), abs(b))
    return a == b


def main():
    encoding = sys.argv[3] if len(sys.argv) > 3 else None
    table = dbfread.DBF(sys.argv[1], load=True, encoding=encoding)
    with open(sys.argv[2], encoding="utf-8") as f:
        expected = json.load(f)
    problems = []
    records = table.records
    if len(records) != len(expected["records"]):
        problems.append("records: %d, expected %d" % (len(records), len(expected["records"])))
    if len(table.deleted) != expected["deleted"]:
        problems.append("deleted: %d, expected %d" % (len(table.deleted), expected["deleted"]))
    for n, (got, want) in enumerate(zip(records, expected["records"]), 1):
        for name, value in want.items():
            actual = normal(got.get(name))
            if not same(actual, value):
                problems.append("record %d field %s: %r, expected %r" % (n, name, actual, value))
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
