/*
 * Implements the helpers declared in the header; nothing is shared between calls. cosineDirections
 * gives directions around +z that aroundNormal turns into a surface's frame, while boxBlur and
 * compare both read row-major images gated by one geometry mask. compare reads ours and reference
 * at every index of geometry, so neither may be shorter than the mask.
 */
#include "bench/OcclusionComparison.h"

#include <algorithm>
#include <cmath>

namespace occlusion {

std::vector<Vec3> cosineDirections(int strata, Random& random)
{
    const double twoPi = 6.283185307179586;
    std::vector<Vec3> directions;
    directions.reserve(static_cast<std::size_t>(strata) * strata);
    for (int i = 0; i < strata; ++i) {
        for (int j = 0; j < strata; ++j) {
            const double u = (i + random.uniform()) / strata;
            const double v = (j + random.uniform()) / strata;
            // Uniform on the disk, lifted to the hemisphere: density cos(theta) / pi.
            const double r = std::sqrt(u), phi = twoPi * v;
            // x² + y² = u and z² = 1 - u, so each direction has unit length; the max only keeps
            // rounding from taking a root of a tiny negative.
            directions.push_back({r * std::cos(phi), r * std::sin(phi), std::sqrt(std::max(0.0, 1.0 - u))});
        }
    }
    return directions;
}

Vec3 aroundNormal(Vec3 direction, Vec3 n)
{
    // Branchless orthonormal basis (Duff et al. 2017): no seam where n.z changes sign.
    const double sign = std::copysign(1.0, n.z);
    // sign matches n.z's sign (including -0.0), so sign + n.z has magnitude at least 1 and a never
    // divides by zero.
    const double a = -1.0 / (sign + n.z);
    const double b = n.x * n.y * a;
    const Vec3 tangent{1.0 + sign * n.x * n.x * a, sign * b, -sign * n.x};
    const Vec3 bitangent{b, sign + n.y * n.y * a, -n.y};
    // A unit direction stays unit here, because tangent, bitangent and n form an orthonormal frame
    // when n is unit.
    return tangent * direction.x + bitangent * direction.y + n * direction.z;
}

std::vector<float> boxBlur(const std::vector<float>& image, const std::vector<std::uint8_t>& geometry, int width,
                           int height, int size)
{
    std::vector<float> blurred(image.size(), 0.0f);
    // size 4 gives before 2 and after 1; size 3 gives 1 and 1.
    const int before = size / 2, after = size - before - 1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * width + x;
            // The centre pixel lies in its own box and holds geometry, so count below is at least
            // 1.
            if (!geometry[i])
                continue;
            double sum = 0;
            int count = 0;
            for (int yy = std::max(0, y - before); yy <= std::min(height - 1, y + after); ++yy) {
                for (int xx = std::max(0, x - before); xx <= std::min(width - 1, x + after); ++xx) {
                    const std::size_t j = static_cast<std::size_t>(yy) * width + xx;
                    if (geometry[j]) {
                        sum += image[j];
                        ++count;
                    }
                }
            }
            blurred[i] = float(sum / count);
        }
    }
    return blurred;
}

Figures compare(const std::vector<float>& ours, const std::vector<float>& reference,
                const std::vector<std::uint8_t>& geometry)
{
    Figures f;
    double sumA = 0, sumB = 0, sumAA = 0, sumBB = 0, sumAB = 0, sumError = 0;
    for (std::size_t i = 0; i < geometry.size(); ++i) {
        if (!geometry[i])
            continue;
        const double a = ours[i], b = reference[i];
        sumA += a;
        sumB += b;
        sumAA += a * a;
        sumBB += b * b;
        sumAB += a * b;
        sumError += std::abs(a - b);
        ++f.pixels;
    }
    if (f.pixels == 0)
        return f;
    const double n = double(f.pixels);
    f.meanOurs = sumA / n;
    f.meanReference = sumB / n;
    f.meanAbsoluteError = sumError / n;
    // The variance is the mean of squares minus the squared mean; on a flat image rounding can
    // leave it at or below zero, which the check below catches.
    const double varianceA = sumAA / n - f.meanOurs * f.meanOurs;
    const double varianceB = sumBB / n - f.meanReference * f.meanReference;
    if (varianceA > 0 && varianceB > 0)
        f.correlation = (sumAB / n - f.meanOurs * f.meanReference) / std::sqrt(varianceA * varianceB);
    return f;
}

}  // namespace occlusion
