#!/usr/bin/env python3
"""Writes a compile database for clang-tidy from the build tree's one.

Usage: lint_compile_commands.py <build/compile_commands.json> <output folder>

The build compiles each target's sources in batches (unity files that include them), so its
database names the batch files; the output names every source of a batch with the batch's
command instead, so clang-tidy can be run on one source. GCC's -fcoroutines, which clang
refuses, is dropped. Generated sources (moc, rcc) are left out.
"""
import json
import os
import re
import sys

INCLUDE = re.compile(r'^#include "(.+)"$', re.M)


def main():
    source_db, out_dir = sys.argv[1], sys.argv[2]
    build_dir = os.path.dirname(os.path.abspath(source_db))
    entries = []
    for entry in json.load(open(source_db)):
        command = ' '.join(word for word in entry['command'].split(' ') if word != '-fcoroutines')
        batch = entry['file']
        if '/Unity/unity_' in batch:
            with open(batch) as text:
                sources = INCLUDE.findall(text.read())
        else:
            sources = [batch]
        for source in sources:
            if source.startswith(build_dir + '/'):
                continue
            entries.append({'directory': entry['directory'], 'file': source,
                            'command': command.replace(batch, source)})
    os.makedirs(out_dir, exist_ok=True)
    with open(os.path.join(out_dir, 'compile_commands.json'), 'w') as out:
        json.dump(entries, out, indent=1)


if __name__ == '__main__':
    main()
