#include <algorithm>
#include <string>
#include <vector>

#include "minihost/output/draw/graph_drawer_impl.h"

namespace minihost::output::draw::drawer {

// Categories: the tick list first, then as found (sorted when asked). In the rows' own order
// (the procedure has sorted them) the values found come first, then any tick value no row holds.
std::vector<std::string> GraphDrawer::categoryOrder(const AxisSetup& a, const Scale& probe, AxisType t) {
    if (t == AxisType::Discrete && a.internalOrder) {
        Scale copy = probe;
        copy.setDataOrder(true);
        copy.fit(AxisType::Discrete, 0, 1, std::nullopt, std::nullopt);
        std::vector<std::string> order = copy.categories();
        for (const std::string& v : a.order)
            if (std::find(order.begin(), order.end(), v) == order.end()) order.push_back(v);
        return order;
    }
    std::vector<std::string> order = a.order;
    if (t == AxisType::Discrete && order.empty() && a.sortAscending) {
        Scale copy = probe;
        copy.fit(AxisType::Discrete, 0, 1, std::nullopt, std::nullopt);
        order = copy.categories();
        std::sort(order.begin(), order.end());
    }
    return order;
}

}  // namespace minihost::output::draw::drawer
