// Behaviour tests.
