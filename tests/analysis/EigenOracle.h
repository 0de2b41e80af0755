#pragma once
// Conversions between Eigen, the tests' independent oracle, and the row-major
// double arrays the solvers take.

#include <Eigen/Dense>

#include <vector>

namespace eigentest {

inline std::vector<double> flat(const Eigen::MatrixXd& m)
{
    std::vector<double> a;
    for (int i = 0; i < m.rows(); ++i)
        for (int j = 0; j < m.cols(); ++j) a.push_back(m(i, j));
    return a;
}

inline Eigen::VectorXd vec(const std::vector<double>& v)
{
    return Eigen::Map<const Eigen::VectorXd>(v.data(), static_cast<Eigen::Index>(v.size()));
}

} // namespace eigentest
