#!/usr/bin/env python3
"""Brightens every BMP file under folders, or files and URLs the workers can
read, on a Dask cluster: a local one by default, or an existing one with
--scheduler. Each task runs quindle_bmp.brighten on a few files and writes
each result into --output-dir, which every worker must be able to reach (a
shared file system on a real cluster). The results are the bytes that
`quindle-bmp brightness` writes.

    python3 examples/dask_batch.py scans/ --output-dir bright/ --red 120
    python3 examples/dask_batch.py --scheduler tcp://10.0.0.5:8786 \\
        /shared/scans --output-dir /shared/bright --blue 80
"""

from __future__ import annotations

import argparse
import os
import sys
import urllib.parse
import urllib.request
import warnings
from pathlib import Path
from typing import List, Optional, Sequence, Tuple

# (source, target): a path or URL, and the file to write.
Job = Tuple[str, str]
# (source, error or None, warnings)
Outcome = Tuple[str, Optional[str], List[str]]


def is_url(source: str) -> bool:
    return urllib.parse.urlsplit(source).scheme in ("http", "https", "ftp", "file")


def plan(sources: Sequence[str], output_dir: Path) -> List[Job]:
    """The files to brighten and where each result goes: a folder's files
    keep their place below it, other files and URLs keep their name."""
    jobs: List[Job] = []
    for source in sources:
        if not is_url(source) and Path(source).is_dir():
            root = Path(source)
            for path in sorted(root.rglob("*")):
                if path.suffix.lower() == ".bmp" and path.is_file():
                    jobs.append((str(path), str(output_dir / path.relative_to(root))))
        else:
            name = Path(urllib.parse.urlsplit(source).path if is_url(source) else source).name
            jobs.append((source, str(output_dir / name)))
    targets = [target for _, target in jobs]
    if len(set(targets)) != len(targets):
        raise SystemExit("dask_batch: two inputs would write the same file in the output folder")
    return jobs


def brighten_files(jobs: List[Job], red: int, green: int, blue: int) -> List[Outcome]:
    """One task: runs on a worker. A worker without the package says so for
    each of its files instead of failing the batch."""
    try:
        import quindle_bmp
    except ImportError as missing:
        reason = f"this worker cannot import quindle_bmp ({missing})"
        return [(source, f"{source}: {reason}", []) for source, _ in jobs]

    outcomes: List[Outcome] = []
    for source, target in jobs:
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always", quindle_bmp.QuindleBmpWarning)
            try:
                Path(target).parent.mkdir(parents=True, exist_ok=True)
                if is_url(source):
                    with urllib.request.urlopen(source) as stream:
                        quindle_bmp.brighten(stream, target, red=red, green=green, blue=blue)
                else:
                    quindle_bmp.brighten(source, target, red=red, green=green, blue=blue)
                error = None
            except (quindle_bmp.QuindleBmpError, OSError) as failure:
                error = f"{source}: {getattr(failure, 'message', None) or failure}"
        outcomes.append((source, error, [str(w.message) for w in caught]))
    return outcomes


def main(argv: Optional[Sequence[str]] = None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("sources", nargs="+", help="folders, BMP files or URLs")
    parser.add_argument("--output-dir", required=True, type=Path)
    parser.add_argument("--red", type=int, default=100, help="percent (100 keeps the channel)")
    parser.add_argument("--green", type=int, default=100)
    parser.add_argument("--blue", type=int, default=100)
    parser.add_argument("--scheduler", help="address of a running scheduler (tcp://HOST:8786)")
    parser.add_argument("--workers", type=int, default=os.cpu_count() or 1,
                        help="worker processes of the local cluster")
    parser.add_argument("--files-per-task", type=int, default=16,
                        help="files per task: fewer tasks cost less scheduling")
    options = parser.parse_args(argv)

    try:
        from dask.distributed import Client, LocalCluster
    except ImportError as missing:
        print(f"dask_batch: needs Dask's distributed scheduler ({missing}): "
              "apt install python3-dask python3-distributed", file=sys.stderr)
        return 2

    jobs = plan(options.sources, options.output_dir)
    chunks = [jobs[i : i + options.files_per_task] for i in range(0, len(jobs), options.files_per_task)]
    if options.scheduler:
        cluster = None
        client = Client(options.scheduler)
    else:
        # One thread per process: the library needs no more, and a process
        # per core keeps Python's own work on each side by side. Reachable
        # from this machine only, and with no dashboard: the scheduler's
        # HTTP endpoints take any free port, never a fixed one.
        cluster = LocalCluster(n_workers=options.workers, threads_per_worker=1,
                               processes=True, host="127.0.0.1", dashboard_address=None,
                               scheduler_kwargs={"dashboard_address": "127.0.0.1:0"})
        client = Client(cluster)
    try:
        futures = client.map(brighten_files, chunks, red=options.red, green=options.green,
                             blue=options.blue, pure=False)
        outcomes = [outcome for chunk in client.gather(futures) for outcome in chunk]
    finally:
        client.close()
        if cluster is not None:
            cluster.close()

    failed = 0
    for source, error, notes in outcomes:
        for note in notes:
            print(f"dask_batch: {source}: warning: {note}", file=sys.stderr)
        if error is not None:
            failed += 1
            print(f"dask_batch: {error}", file=sys.stderr)
    print(f"dask_batch: {len(outcomes) - failed} of {len(outcomes)} files brightened")
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
