// The precompiled Qt headers that every test shares are made with this source.
