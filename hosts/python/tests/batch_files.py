"""A batch of WPG files for the batch tests and the benchmark: the samples copied under many
names (fNNNNN.wpg), every tenth a damaged copy, cut short or with 64 middle bytes overwritten."""
import os


def _damaged(data, kind):
    if kind == 0:
        return data[:max(len(data) // 2, 16)]
    middle = len(data) // 2
    return data[:middle] + bytes([0xA5]) * 64 + data[middle + 64:]


def make_batch(folder, count, sources):
    """Writes count files into folder from the sample paths sources; returns their names."""
    originals = []
    for path in sources:
        with open(path, "rb") as file:
            originals.append(file.read())
    names = []
    for index in range(count):
        data = originals[index % len(originals)]
        if index % 10 == 9:
            data = _damaged(data, index // 10 % 2)
        names.append(f"f{index:05d}.wpg")
        with open(os.path.join(folder, names[-1]), "wb") as file:
            file.write(data)
    return names
