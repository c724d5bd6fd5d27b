#pragma once

namespace ravelin {

// The Help menu's and the About window's links, handed to the shell: the product site
// in the browser, and a new mail to support with the product name as its subject.
void openProductSite();
void writeToSupport();

} // namespace ravelin
