#include "view/PdfViewPanel.h"

#include "object/Activity.h"
#include "object/ViewTypeManager.h"

namespace quorvia {

PdfViewPanel::PdfViewPanel(std::shared_ptr<Resource> r, int width, int height)
    : SlidingPanel(width, height, true), resource(std::move(r)) {
  name = "pdfViewPanel";
  graphics.beginFill(0x202124);
  graphics.drawRect(0, 0, width, height);
  Activity::viewName = ViewTypeManager::PdfView;
}

void PdfViewPanel::changeResource(std::shared_ptr<Resource> r) {
  resource = std::move(r);
  Activity::viewName = ViewTypeManager::PdfView;
  sendPanelChangeStart();
}

}  // namespace quorvia
