/*
 * Builds matrices through factories that refuse zero sizes, and multiplies them with a plain
 * triple loop over row-major storage.
 */
#include "tilt/PlumbBob/Matrix.h"

#include <algorithm>

std::shared_ptr<Matrix> Matrix::matrixWithRows(uint32_t rows, uint32_t columns) {
    if (rows == 0 || columns == 0) return nullptr;
    return std::shared_ptr<Matrix>(new Matrix(rows, columns));
}

std::shared_ptr<Matrix> Matrix::matrixWithElements(const double* elements, uint32_t rows, uint32_t columns) {
    if (!elements) return nullptr;
    auto m = matrixWithRows(rows, columns);
    // Reads exactly rows × columns doubles, so the caller must supply that many.
    if (m) std::copy(elements, elements + size_t(rows) * columns, m->mElements.begin());
    return m;
}

std::shared_ptr<Matrix> Matrix::identity(uint32_t size) {
    auto m = matrixWithRows(size, size);
    if (m)
        for (uint32_t i = 0; i < size; ++i) m->set(i, i, 1.0);
    return m;
}

std::shared_ptr<Matrix> Matrix::multiply(const Matrix& other) const {
    if (mColumns != other.mRows) return nullptr;
    // Never null here: both counts come from existing matrices, so neither is zero.
    auto product = matrixWithRows(mRows, other.mColumns);
    for (uint32_t i = 0; i < mRows; ++i)
        for (uint32_t j = 0; j < other.mColumns; ++j) {
            double sum = 0;
            for (uint32_t k = 0; k < mColumns; ++k) sum += at(i, k) * other.at(k, j);
            product->set(i, j, sum);
        }
    return product;
}
