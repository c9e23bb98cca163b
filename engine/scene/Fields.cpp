// The field-wise copy used by Instantiate: both sides have the same C++ type,
// so their field lists line up one to one.
#include "engine/scene/Fields.h"

#include <utility>

namespace engine {
namespace {

// Keeps fields in visiting order and drops their names, since CopyField pairs them by position.
// The refs point into the visited record, which must stay in place.
struct Collector : FieldVisitor {
    std::vector<FieldRef> fields;
    void Visit(std::string_view, const FieldRef& field) override { fields.push_back(field); }
};

}  // namespace

void CopyField(const FieldRef& dst, const FieldRef& src, const RefMapper& mapper) {
    switch (src.kind) {
        case FieldKind::Enum:
            dst.ops->setEnum(dst.ptr, src.ops->getEnum(src.ptr));
            return;
        case FieldKind::List: {
            std::size_t n = src.ops->size(src.ptr);
            // Resized before any element ref is taken, as resizing may move the elements. It also
            // shrinks: five elements receiving two end as two.
            dst.ops->resize(dst.ptr, n);
            for (std::size_t i = 0; i < n; ++i) {
                CopyField(dst.ops->element(dst.ptr, i), src.ops->element(src.ptr, i), mapper);
            }
            return;
        }
        case FieldKind::Record: {
            Collector from, to;
            src.ops->visit(src.ptr, from);
            dst.ops->visit(dst.ptr, to);
            for (std::size_t i = 0; i < from.fields.size() && i < to.fields.size(); ++i) {
                CopyField(to.fields[i], from.fields[i], mapper);
            }
            return;
        }
        case FieldKind::Ref:
            // A mapped object of the wrong type leaves the destination null; setRef's false result
            // is ignored.
            dst.ops->setRef(dst.ptr, mapper.Map(src.ops->getRef(src.ptr)));
            return;
        default:
            // Bool, Int, Float, Double, String and Value land here.
            dst.ops->assign(dst.ptr, src.ptr);
            return;
    }
}

}  // namespace engine
