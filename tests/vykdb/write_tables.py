#!/usr/bin/python3
"""Writes dBase tables as an old installation had them, with Debian's python3-dbf (a writer independent of the
reader under test). Reads one JSON object from standard input:
  {"folder": "...", "tables": [{"name": "measure", "fields": "id N(10,0); time_stamp C(19); ...",
    "codepage": "cp1251" | "cp866", "rows": [[1, "2015.03.07 09:05:00", ...], ...],
    "deleted": [row indexes], "header": {"0": 139, "29": 0} (optional: header bytes written over afterwards, as
    dBase IV writes its version byte, its index flag or a missing language driver)}]}
Values: numbers, texts, true/false, null (a blank field); a "D" field takes "yyyy-mm-dd"."""
import datetime
import json
import os
import sys

import dbf


def value_for(field_type, value):
    if value is None:
        return None
    if field_type == 'D':
        return datetime.date.fromisoformat(value)
    return value


def write(folder, spec):
    path = os.path.join(folder, spec['name'] + '.dbf')
    table = dbf.Table(path, spec['fields'], dbf_type='db3', codepage=spec.get('codepage', 'cp1251'))
    table.open(dbf.READ_WRITE)
    types = [table.field_info(name).field_type for name in table.field_names]
    for row in spec['rows']:
        table.append(tuple(value_for(chr(t) if isinstance(t, int) else str(t)[0], v) for t, v in zip(types, row)))
    for index in spec.get('deleted', []):
        dbf.delete(table[index])
    table.close()
    with open(path, 'r+b') as file:
        for offset, value in spec.get('header', {}).items():
            file.seek(int(offset))
            file.write(bytes([value]))


def main():
    request = json.load(sys.stdin)
    os.makedirs(request['folder'], exist_ok=True)
    for spec in request['tables']:
        write(request['folder'], spec)


if __name__ == '__main__':
    main()
