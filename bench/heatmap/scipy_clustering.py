#!/usr/bin/env python3
"""Times scipy's clustering of the heat map's grids, for comparison with
bench_heatmap's clusterData: for each grid-<rows>x<columns>.csv in the folder
given (written by bench_heatmap with LEXITRAK_HEATMAP_GRIDS set), the rows
and the columns each clustered by average linkage on cosine distances, and
the leaves of both trees ordered as a dendrogram orders them.

    bench/heatmap/scipy_clustering.py FOLDER [ROUNDS]

Prints the median and the best time of ROUNDS runs (default 5) per grid.
Needs python3-scipy (Debian)."""
import glob
import os
import statistics
import sys
import time

import numpy as np
from scipy.cluster.hierarchy import dendrogram, linkage
from scipy.spatial.distance import pdist


def cluster(grid):
    for items in (grid, grid.T):
        tree = linkage(pdist(items, "cosine"), "average")
        dendrogram(tree, no_plot=True)["leaves"]


def main():
    folder = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    for path in sorted(glob.glob(os.path.join(folder, "grid-*.csv")), key=os.path.getsize):
        grid = np.loadtxt(path, delimiter=",")
        times = []
        for _ in range(rounds):
            start = time.perf_counter()
            cluster(grid)
            times.append(time.perf_counter() - start)
        name = os.path.basename(path)[5:-4]
        print(f"{name}: median {statistics.median(times) * 1000:.1f} ms, best {min(times) * 1000:.1f} ms")


if __name__ == "__main__":
    main()
