import brevanto

supports = [[(0, 0), (1, 0), (0, 1)],                  # 1 + x + y
            [(0, 0), (2, 0), (0, 2), (2, 2), (1, 1)]]  # 1 + x^2 + y^2 + x^2 y^2 + xy
print("mixed volume:", brevanto.mixed_volume(supports))

for cell in brevanto.mixed_cells(supports, seed=42):
    print("cell of volume", cell.volume, ":", cell.points)

try:
    brevanto.mixed_volume([[(0, 0), (1, 0)], []])
except ValueError as error:
    print("error", error.number, ":", error)
