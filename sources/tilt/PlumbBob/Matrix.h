#pragma once
// A rows-by-columns matrix of doubles in row-major order, for the plumb bob's 4x4 calibration.
// Made only through the factories, which give nothing for a zero count, so a held Matrix always
// has at least one row and one column.
#include <cstdint>
#include <memory>
#include <vector>

class Matrix {
public:
    // Zero-filled; null when either count is 0.
    static std::shared_ptr<Matrix> matrixWithRows(uint32_t rows, uint32_t columns);
    // Copies rows x columns doubles from `elements`, row-major; null when either count is 0 or
    // there are no elements.
    static std::shared_ptr<Matrix> matrixWithElements(const double* elements, uint32_t rows, uint32_t columns);
    static std::shared_ptr<Matrix> identity(uint32_t size);

    // self x other, summed in increasing k; null when self.columns != other.rows.
    std::shared_ptr<Matrix> multiply(const Matrix& other) const;

    uint32_t rows() const { return mRows; }
    uint32_t columns() const { return mColumns; }
    const double* elements() const { return mElements.data(); }
    double* elements() { return mElements.data(); }
    double at(uint32_t row, uint32_t column) const { return mElements[static_cast<size_t>(row) * mColumns + column]; }
    void set(uint32_t row, uint32_t column, double v) { mElements[static_cast<size_t>(row) * mColumns + column] = v; }

    bool operator==(const Matrix& o) const {
        return mRows == o.mRows && mColumns == o.mColumns && mElements == o.mElements;
    }

private:
    Matrix(uint32_t rows, uint32_t columns) : mRows(rows), mColumns(columns), mElements(size_t(rows) * columns, 0.0) {}
    uint32_t mRows;
    uint32_t mColumns;
    std::vector<double> mElements;
};
