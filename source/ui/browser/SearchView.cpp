#include "ui/browser/SearchView.h"

namespace vexa
{

SearchView::SearchView()
{
    setInterceptsMouseClicks (false, true);
}

} // namespace vexa
