// Placeholder translation unit for an area whose code has not landed yet.
