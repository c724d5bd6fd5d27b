#pragma once

namespace ravelin {

// Lets screen readers read the plain view of the main text: its role, whole text,
// selection and the text around an offset. Installed once, on first use.
void InstallTextViewAccessibility();

} // namespace ravelin
